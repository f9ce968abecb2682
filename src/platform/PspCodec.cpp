// Paint Shop Pro reading (file version 4 and later): the composite image of the composite image bank.
// A file is a 32-byte signature, the version and blocks of "~BK\0", a 2-byte id and a 4-byte length;
// the fixed part of a block starts with its own length, its sub-blocks follow it. Layers are not
// merged here, so a file without a composite is unsupported, as are 1- and 4-bit composites.
// Tests: tests/platform/PictureMoreFormatsTest.cpp
#include <zlib.h>

#include <cstring>

#include "platform/Picture.h"
#include "platform/PictureSupport.h"

namespace {

constexpr const char* kPsp = "PSP";
constexpr char kSignature[] = "Paint Shop Pro Image File\n\x1a";

enum : uint16_t {
  pbImage = 0,
  pbColor = 2,
  pbChannel = 5,
  pbCompositeImage = 9,
  pbCompositeBank = 16,
  pbCompositeAttributes = 17,
  pbJpeg = 18
};
enum : uint16_t { pcNone = 0, pcRle = 1, pcLz77 = 2, pcJpeg = 3 };

struct TBlock {
  uint16_t Id;
  size_t At, Length;  // the content
};

// The blocks in [aAt, aEnd). At the top level bytes after the last block that do not start another
// are ignored.
std::vector<TBlock> Blocks(const rvpicture::TReader& r, size_t aAt, size_t aEnd, bool aTopLevel = false) {
  std::vector<TBlock> out;
  while (aAt < aEnd) {
    if (aTopLevel && (aEnd - aAt < 4 || std::memcmp(r.At(aAt), "~BK\0", 4) != 0)) break;
    if (aEnd - aAt < 10) rvpicture::Corrupt(kPsp, "truncated block header");
    if (std::memcmp(r.At(aAt), "~BK\0", 4) != 0) rvpicture::Corrupt(kPsp, "bad block header");
    const uint16_t id = r.U16(aAt + 4);
    const uint32_t length = r.U32(aAt + 6);
    if (length > aEnd - aAt - 10) rvpicture::Corrupt(kPsp, "block past its end");
    out.push_back({id, aAt + 10, length});
    aAt += 10 + size_t(length);
  }
  return out;
}

// The fixed part's own length, checked to hold at least aNeed bytes within the block.
size_t FixedPart(const rvpicture::TReader& r, const TBlock& b, size_t aNeed) {
  if (b.Length < 4) rvpicture::Corrupt(kPsp, "truncated block");
  const uint32_t n = r.U32(b.At);
  if (n < aNeed || n > b.Length) rvpicture::Corrupt(kPsp, "bad block length");
  return n;
}

// One channel's bytes, unpacked to exactly aCount.
std::vector<uint8_t> Unpack(const rvpicture::TReader& r, const TBlock& b, uint16_t aCompression, size_t aCount) {
  const size_t fixed = FixedPart(r, b, 16);
  const uint32_t packed = r.U32(b.At + 4), plain = r.U32(b.At + 8);
  if (plain != aCount) rvpicture::Corrupt(kPsp, "channel size differs from the picture's");
  if (packed > b.Length - fixed) rvpicture::Corrupt(kPsp, "channel data past its block");
  const uint8_t* s = r.At(b.At + fixed);
  // Prove the data can fill the channel before allocating it.
  const size_t most = aCompression == pcNone  ? packed
                      : aCompression == pcRle ? size_t(packed) * 64
                                              : size_t(packed) * 1032;
  if (most < aCount) rvpicture::Corrupt(kPsp, "channel data too short");
  std::vector<uint8_t> out(aCount);
  if (aCompression == pcNone) {
    std::memcpy(out.data(), s, aCount);
  } else if (aCompression == pcRle) {
    // n > 128: n - 128 copies of the next byte; else n literal bytes.
    size_t done = 0, i = 0;
    while (done < aCount) {
      if (i >= packed) rvpicture::Corrupt(kPsp, "truncated run");
      const uint8_t n = s[i++];
      if (n > 128) {
        const size_t k = n - 128u;
        if (i >= packed || k > aCount - done) rvpicture::Corrupt(kPsp, "run past the end of the channel");
        std::memset(out.data() + done, s[i++], k);
        done += k;
      } else {
        if (n > packed - i || n > aCount - done) rvpicture::Corrupt(kPsp, "run past the end of the channel");
        std::memcpy(out.data() + done, s + i, n);
        i += n;
        done += n;
      }
    }
  } else {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) rvpicture::Corrupt(kPsp, "cannot start inflating");
    z.next_in = const_cast<Bytef*>(s);
    z.avail_in = packed;
    z.next_out = out.data();
    z.avail_out = uInt(aCount);
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (rc != Z_STREAM_END || z.avail_out != 0) rvpicture::Corrupt(kPsp, "bad compressed channel");
  }
  return out;
}

}  // namespace

void rvpicture::DecodePsp(const uint8_t* aData, size_t aSize, TBitmap& aBmp) {
  const TReader r(kPsp, aData, aSize);
  r.Need(0, 36, "truncated header");
  if (std::memcmp(r.At(0), kSignature, sizeof kSignature - 1) != 0) Unsupported(kPsp, "not a Paint Shop Pro file");
  const uint16_t major = r.U16(32);
  if (major < 4) Unsupported(kPsp, "file version " + std::to_string(major));

  // The composite bank: attributes, then the composite image or its JPEG, per composite.
  const std::vector<TBlock> top = Blocks(r, 36, r.Size(), true);
  const TBlock* bank = nullptr;
  bool haveImage = false;
  for (const TBlock& b : top) {
    if (b.Id == pbImage) {
      FixedPart(r, b, 46);
      haveImage = true;
    }
    if (b.Id == pbCompositeBank && !bank) bank = &b;
  }
  if (!haveImage) Corrupt(kPsp, "no image attributes");
  if (!bank) Unsupported(kPsp, "no composite image");
  const size_t bankFixed = FixedPart(r, *bank, 8);
  const std::vector<TBlock> parts = Blocks(r, bank->At + bankFixed, bank->At + bank->Length);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const TBlock& a = parts[i];
    if (a.Id != pbCompositeAttributes) continue;
    FixedPart(r, a, 24);
    const int32_t w = int32_t(r.U32(a.At + 4)), h = int32_t(r.U32(a.At + 8));
    const uint16_t depth = r.U16(a.At + 12), compression = r.U16(a.At + 14), kind = r.U16(a.At + 22);
    if (kind != 0) continue;  // a thumbnail
    CheckSize(kPsp, w, h);
    const TBlock& image = parts[i + 1];
    if (compression == pcJpeg) {
      if (image.Id != pbJpeg) Corrupt(kPsp, "JPEG composite without its data");
      const size_t fixed = FixedPart(r, image, 14);
      const uint32_t packed = r.U32(image.At + 4);
      if (packed > image.Length - fixed) Corrupt(kPsp, "JPEG data past its block");
      DecodeJpeg(r.At(image.At + fixed), packed, aBmp);
      if (aBmp.Width() != w || aBmp.Height() != h) Corrupt(kPsp, "JPEG composite of another size");
      return;
    }
    if (compression > pcLz77) Unsupported(kPsp, "compression " + std::to_string(compression));
    if (depth != 8 && depth != 24) Unsupported(kPsp, std::to_string(depth) + "-bit composite");
    if (image.Id != pbCompositeImage) Corrupt(kPsp, "composite attributes without the image");
    const size_t fixed = FixedPart(r, image, 8);
    std::vector<RGBQUAD> table;
    const uint8_t* colour[3] = {};
    std::vector<uint8_t> channels[3];
    for (const TBlock& c : Blocks(r, image.At + fixed, image.At + image.Length)) {
      if (c.Id == pbColor) {
        const size_t pf = FixedPart(r, c, 8);
        const uint32_t n = r.U32(c.At + 4);
        if (n > 256 || size_t(n) * 4 > c.Length - pf) Corrupt(kPsp, "bad palette");
        for (uint32_t k = 0; k < n; ++k) {
          const uint8_t* e = r.At(c.At + pf + 4 * k);
          table.push_back(RGBQUAD{e[0], e[1], e[2], 0});
        }
      } else if (c.Id == pbChannel) {
        FixedPart(r, c, 16);
        const uint16_t bitmapType = r.U16(c.At + 12), channelType = r.U16(c.At + 14);
        if (bitmapType != 0) continue;  // masks
        const int slot = depth == 8 ? (channelType == 0 ? 0 : -1) : int(channelType) - 1;
        if (slot < 0 || slot > 2 || colour[slot]) Corrupt(kPsp, "unexpected channel " + std::to_string(channelType));
        // Rows are stored as they are, or padded to 4 bytes.
        const uint32_t plain = r.U32(c.At + 8);
        const size_t tight = size_t(w) * h, padded = (size_t(w) + 3) / 4 * 4 * h;
        channels[slot] = Unpack(r, c, compression, plain == padded ? padded : tight);
        colour[slot] = channels[slot].data();
      }
    }
    const size_t stride = channels[0].size() / size_t(h);
    if (depth == 8) {
      if (!colour[0]) Corrupt(kPsp, "composite without its channel");
      if (table.empty()) table = GreyTable();
      PrepareBitmap(aBmp, pf8bit, w, h, table);
      for (int32_t y = 0; y < h; ++y) std::memcpy(aBmp.ScanLine(y), colour[0] + size_t(y) * stride, size_t(w));
      return;
    }
    if (!colour[0] || !colour[1] || !colour[2]) Corrupt(kPsp, "composite without all its channels");
    if (channels[1].size() != channels[0].size() || channels[2].size() != channels[0].size())
      Corrupt(kPsp, "channels of different sizes");
    PrepareBitmap(aBmp, pf24bit, w, h);
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* d = aBmp.ScanLine(y);
      const size_t at = size_t(y) * stride;
      for (int32_t x = 0; x < w; ++x, d += 3) {
        d[0] = colour[2][at + x];
        d[1] = colour[1][at + x];
        d[2] = colour[0][at + x];
      }
    }
    return;
  }
  Unsupported(kPsp, "no composite image");
}

void TPspImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::DecodePsp(static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh);
  FImage = std::move(fresh);
}
