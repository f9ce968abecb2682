// Icon and cursor reading: the largest image of the directory. BMP-coded images go through the BMP
// reader with a file header put in front and the height halved (the stored height counts the AND
// mask too); PNG-coded images through the PNG reader.
// Tests: tests/platform/PictureCodecTest.cpp tests/platform/PictureHostileTest.cpp
#include <cstring>

#include "platform/Picture.h"
#include "platform/PictureSupport.h"

namespace {

constexpr const char* kIco = "ICO";

void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace

void rvpicture::DecodeIco(const uint8_t* aData, size_t aSize, TBitmap& aBmp) {
  const TReader r(kIco, aData, aSize);
  r.Need(0, 6, "truncated header");
  const uint16_t type = r.U16(2), count = r.U16(4);
  if (r.U16(0) != 0 || (type != 1 && type != 2)) Unsupported(kIco, "not an icon file");
  if (count == 0) Corrupt(kIco, "no images");
  r.Need(6, size_t(count) * 16, "truncated directory");
  size_t best = 0;
  int64_t bestKey = -1;
  for (size_t i = 0; i < count; ++i) {
    const size_t e = 6 + i * 16;
    const int64_t w = r.U8(e) ? r.U8(e) : 256, h = r.U8(e + 1) ? r.U8(e + 1) : 256;
    const int64_t key = (w * h) << 8 | std::min<uint16_t>(r.U16(e + 6), 255);
    if (key > bestKey) {
      bestKey = key;
      best = e;
    }
  }
  const uint32_t size = r.U32(best + 8), offset = r.U32(best + 12);
  r.Need(offset, size, "image outside the file");
  const uint8_t* img = r.At(offset);

  if (size >= 8 && std::memcmp(img, "\x89PNG\r\n\x1a\n", 8) == 0) {
    TBitmap rgb;
    std::vector<uint8_t> alpha;
    DecodePng(img, size, rgb, alpha);
    const int32_t w = rgb.Width(), h = rgb.Height();
    if (rgb.PixelFormat() != pf24bit) rgb.SetPixelFormat(pf24bit);
    PrepareBitmap(aBmp, pf32bit, w, h);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* s = rgb.ScanLine(y);
      uint8_t* d = aBmp.ScanLine(y);
      for (int32_t x = 0; x < w; ++x, s += 3, d += 4) {
        std::memcpy(d, s, 3);
        d[3] = alpha.empty() ? 255 : alpha[size_t(y) * w + x];
      }
    }
    return;
  }

  const TReader dib(kIco, img, size);
  const uint32_t hs = dib.U32(0);
  if (hs < 40) Unsupported(kIco, "image header size " + std::to_string(hs));
  dib.Need(0, hs, "truncated image header");
  const int32_t w = int32_t(dib.U32(4)), h2 = int32_t(dib.U32(8));
  const uint16_t bits = dib.U16(14);
  const uint32_t clrUsed = dib.U32(32);
  if (h2 <= 0 || h2 % 2 != 0) Corrupt(kIco, "bad image height");
  const int32_t h = h2 / 2;
  CheckImageBytes(kIco, w, h, 32);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) Unsupported(kIco, "bit depth");
  if (clrUsed > 256) Corrupt(kIco, "colour count");
  const size_t paletteBytes = size_t(clrUsed ? clrUsed : (bits <= 8 ? 1u << bits : 0)) * 4;

  // A BMP file of the XOR image: file header, the image header with the real height, the rest as is.
  std::vector<uint8_t> bmp(14 + size_t(size));
  bmp[0] = 'B';
  bmp[1] = 'M';
  Put32(&bmp[2], uint32_t(bmp.size()));
  Put32(&bmp[10], uint32_t(14 + hs + paletteBytes));
  std::memcpy(&bmp[14], img, size);
  Put32(&bmp[14 + 8], uint32_t(h));
  Put32(&bmp[14 + 20], 0);  // image size: let the reader compute it
  // Decoded into the caller's bitmap and turned to 32 bits in place: no second full-size copy.
  TBitmap& xorImage = aBmp;
  try {
    xorImage.LoadFromBuffer(bmp.data(), bmp.size());
  } catch (const EInvalidGraphic& e) {
    // The BMP reader's complaint, about the icon.
    std::string what = e.what();
    const size_t bmpAt = what.find("BMP file");
    if (bmpAt != std::string::npos) what.replace(bmpAt, 3, kIco);
    throw EInvalidGraphic(what);
  }
  if (xorImage.Width() != w || xorImage.Height() != h) Corrupt(kIco, "image size mismatch");
  xorImage.SetPixelFormat(pf32bit);

  // 32-bit images carry alpha unless every alpha byte is 0; the others take the AND mask (1 =
  // transparent), when the file holds one.
  const size_t xorBytes = size_t(rvpixel::Stride(w, bits)) * size_t(h);
  const size_t maskStride = size_t(rvpixel::Stride(w, 1));
  const size_t maskAt = size_t(hs) + paletteBytes + xorBytes;
  bool ownAlpha = false;
  if (bits == 32)
    for (int32_t y = 0; y < h && !ownAlpha; ++y)
      for (int32_t x = 0; x < w && !ownAlpha; ++x) ownAlpha = xorImage.ScanLine(y)[4 * x + 3] != 0;
  const bool haveMask = dib.Has(maskAt, maskStride * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* d = xorImage.ScanLine(y);
    // Mask rows are stored bottom-up like the image.
    const uint8_t* m = haveMask ? dib.At(maskAt + size_t(h - 1 - y) * maskStride) : nullptr;
    for (int32_t x = 0; x < w; ++x) {
      if (ownAlpha) continue;
      d[4 * x + 3] = m && (m[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
    }
  }
}

void TIcon::LoadFromBuffer(const void* aData, std::size_t aSize) {
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::DecodeIco(static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh);
  FImage = std::move(fresh);
}
