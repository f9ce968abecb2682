// ZSoft PCX reading: 1 bit in 1 to 4 planes, 2 and 4 bits in one plane (16-colour header palette),
// 8 bits in one plane (256-colour palette at the end of the file) or 3 and 4 planes (RGB, RGBA).
// Tests: tests/platform/PictureCodecTest.cpp tests/platform/PictureHostileTest.cpp
#include <algorithm>
#include <cstring>

#include "platform/Picture.h"
#include "platform/PictureSupport.h"

namespace {

constexpr const char* kPcx = "PCX";

// The image data one line (all planes) at a time, straight into a line buffer: a run may go on into
// the next line, but not past the end of the image.
class TLineReader {
 public:
  TLineReader(const rvpicture::TReader& aReader, bool aRle, size_t aTotal)
      : r(aReader), FRle(aRle), FUnclaimed(aTotal) {}
  // Fills aLine with the next line's bytes; a run past the end or a truncated stream is Corrupt.
  void Next(uint8_t* aLine, size_t aBytes);

 private:
  const rvpicture::TReader& r;
  bool FRle;
  size_t FPos = 128;
  size_t FUnclaimed;  // bytes of the image no run has covered yet
  size_t FRun = 0;    // bytes of the current run still to write
  uint8_t FValue = 0;
};

void TLineReader::Next(uint8_t* aLine, size_t aBytes) {
  if (!FRle) {  // the caller checked that all of it is there
    std::memcpy(aLine, r.At(FPos), aBytes);
    FPos += aBytes;
    return;
  }
  // Locals, not members, in the loop: writes through aLine could alias them.
  const uint8_t* data = r.At(0);
  const size_t size = r.Size();
  size_t pos = FPos, run = FRun, unclaimed = FUnclaimed;
  uint8_t value = FValue;
  uint8_t* out = aLine;
  uint8_t* const end = aLine + aBytes;
  while (out < end) {
    if (run == 0) {
      if (pos >= size) rvpicture::Corrupt(kPcx, "truncated data");
      uint8_t c = data[pos++];
      run = 1;
      if ((c & 0xC0) == 0xC0) {
        run = c & 0x3F;
        if (pos >= size) rvpicture::Corrupt(kPcx, "truncated data");
        c = data[pos++];
        if (run > unclaimed) rvpicture::Corrupt(kPcx, "run past the end of the image");
      }
      value = c;
      unclaimed -= run;
      if (run == 1) {  // the common single byte
        *out++ = value;
        run = 0;
        continue;
      }
    }
    const size_t k = std::min(run, size_t(end - out));
    std::memset(out, value, k);
    out += k;
    run -= k;
  }
  FPos = pos, FRun = run, FUnclaimed = unclaimed, FValue = value;
}

}  // namespace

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

  // The data must be able to fill the image before it is allocated: a run gives at most 63 bytes.
  const size_t lineBytes = size_t(bytesPerLine) * planes;
  const size_t total = lineBytes * size_t(h);
  const size_t avail = r.Size() - 128;
  if (encoding == 0 ? avail < total : avail * 63 < total) Corrupt(kPcx, "truncated image data");
  TLineReader lines(r, encoding == 1, total);
  std::vector<uint8_t> line(lineBytes);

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
    for (int32_t y = 0; y < h; ++y) {
      lines.Next(line.data(), lineBytes);
      std::memcpy(aBmp.ScanLine(y), line.data(), size_t((w + 7) / 8));
    }
    return;
  }
  if (indexed16 || indexed256) {
    PrepareBitmap(aBmp, pf8bit, w, h, table);
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* d = aBmp.ScanLine(y);
      lines.Next(line.data(), lineBytes);
      if (indexed256) {
        std::memcpy(d, line.data(), size_t(w));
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
    lines.Next(line.data(), lineBytes);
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
