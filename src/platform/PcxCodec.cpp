// ZSoft PCX reading: 1 bit in 1 to 4 planes, 2 and 4 bits in one plane (16-colour header palette),
// 8 bits in one plane (256-colour palette at the end of the file) or 3 and 4 planes (RGB, RGBA).
#include <cstring>

#include "platform/Picture.h"
#include "platform/PictureSupport.h"

namespace {
constexpr const char* kPcx = "PCX";
}

void rvpicture::DecodePcx(const uint8_t* aData, size_t aSize, TBitmap& aBmp) {
  const TReader r(kPcx, aData, aSize);
  r.Need(0, 128, "truncated header");
  if (r.U8(0) != 0x0A) Unsupported(kPcx, "not a PCX file");
  const uint8_t encoding = r.U8(2), bits = r.U8(3), planes = r.U8(65);
  const uint16_t xMin = r.U16(4), yMin = r.U16(6), xMax = r.U16(8), yMax = r.U16(10);
  const uint16_t bytesPerLine = r.U16(66);
  if (encoding > 1) Unsupported(kPcx, "encoding " + std::to_string(encoding));
  if (xMax < xMin || yMax < yMin) Corrupt(kPcx, "bad image window");
  const int32_t w = xMax - xMin + 1, h = yMax - yMin + 1;
  CheckSize(kPcx, w, h);
  const bool mono = bits == 1 && planes == 1;
  const bool indexed16 = (bits == 1 && planes >= 2 && planes <= 4) || ((bits == 2 || bits == 4) && planes == 1);
  const bool indexed256 = bits == 8 && planes == 1;
  const bool rgb = bits == 8 && (planes == 3 || planes == 4);
  if (!mono && !indexed16 && !indexed256 && !rgb)
    Unsupported(kPcx, std::to_string(bits) + " bits in " + std::to_string(planes) + " planes");
  if (int64_t(bytesPerLine) * 8 < int64_t(w) * bits) Corrupt(kPcx, "line too short for the width");
  CheckImageBytes(kPcx, w, h, mono ? 1 : rgb ? 8 * planes : 8);

  // Decode the whole run-length stream; a run may cross plane lines but not the end of the image.
  const size_t lineBytes = size_t(bytesPerLine) * planes;
  const size_t total = lineBytes * size_t(h);
  const size_t avail = r.Size() - 128;
  if (encoding == 0 ? avail < total : avail * 63 < total) Corrupt(kPcx, "truncated image data");
  std::vector<uint8_t> block(total);
  size_t pos = 128;
  if (encoding == 0) {
    std::memcpy(block.data(), r.At(pos), total);
  } else {
    size_t done = 0;
    while (done < total) {
      uint8_t c = r.U8(pos++);
      size_t n = 1;
      if ((c & 0xC0) == 0xC0) {
        n = c & 0x3F;
        c = r.U8(pos++);
        if (n > total - done) Corrupt(kPcx, "run past the end of the image");
      }
      std::memset(block.data() + done, c, n);
      done += n;
    }
  }

  std::vector<RGBQUAD> table;
  if (indexed256) {
    // The 256-colour palette: a 0x0C byte and 768 bytes at the very end of the file.
    if (r.Size() >= 128 + 769 && r.U8(r.Size() - 769) == 0x0C) {
      table.resize(256);
      const uint8_t* p = r.At(r.Size() - 768);
      for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{p[3 * i + 2], p[3 * i + 1], p[3 * i], 0};
    } else {
      table = GreyTable();
    }
  } else if (mono || indexed16) {
    const int n = mono ? 2 : 16;
    table.resize(n);
    const uint8_t* p = r.At(16);
    bool allBlack = true;
    for (int i = 0; i < n; ++i) {
      table[i] = RGBQUAD{p[3 * i + 2], p[3 * i + 1], p[3 * i], 0};
      allBlack = allBlack && !p[3 * i] && !p[3 * i + 1] && !p[3 * i + 2];
    }
    if (mono && (allBlack || (table[0].rgbRed == table[1].rgbRed && table[0].rgbGreen == table[1].rgbGreen &&
                              table[0].rgbBlue == table[1].rgbBlue)))
      table = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  }

  if (mono) {
    PrepareBitmap(aBmp, pf1bit, w, h, table);
    for (int32_t y = 0; y < h; ++y) std::memcpy(aBmp.ScanLine(y), block.data() + y * lineBytes, size_t((w + 7) / 8));
    return;
  }
  if (indexed16 || indexed256) {
    PrepareBitmap(aBmp, pf8bit, w, h, table);
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* d = aBmp.ScanLine(y);
      const uint8_t* line = block.data() + y * lineBytes;
      if (indexed256) {
        std::memcpy(d, line, size_t(w));
      } else if (planes == 1) {  // 2 or 4 bits packed, most significant first
        const int perByte = 8 / bits, mask = (1 << bits) - 1;
        for (int32_t x = 0; x < w; ++x)
          d[x] = uint8_t((line[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & mask);
      } else {  // one bit of the index per plane
        for (int32_t x = 0; x < w; ++x) {
          uint8_t v = 0;
          for (int p = 0; p < planes; ++p) v |= uint8_t(((line[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p);
          d[x] = v;
        }
      }
    }
    return;
  }
  const bool alpha = planes == 4;
  PrepareBitmap(aBmp, alpha ? pf32bit : pf24bit, w, h);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = aBmp.ScanLine(y);
    const uint8_t* line = block.data() + y * lineBytes;
    for (int32_t x = 0; x < w; ++x) {
      d[0] = line[2 * bytesPerLine + x];
      d[1] = line[bytesPerLine + x];
      d[2] = line[x];
      if (alpha) {
        d[3] = line[3 * bytesPerLine + x];
        d += 4;
      } else {
        d += 3;
      }
    }
  }
}

void TPcxImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::DecodePcx(static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh);
  FImage = std::move(fresh);
}
