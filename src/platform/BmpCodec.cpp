// BMP reading and writing for TBitmap. The reader treats the file as hostile: one validation function
// checks every header field before anything is allocated, every offset and count is checked against
// the data, and the result goes into the bitmap only when the whole image was decoded.
// Tests: tests/platform/BitmapBmpTest.cpp tests/platform/PictureCodecTest.cpp
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/PictureSupport.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

namespace {

// These are the values of the header's compression field. BI_ALPHABITFIELDS differs from
// BI_BITFIELDS in having a fourth mask, for alpha, behind a 40-byte header.
enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6 };

// A run gives at most 255 pixels for 2 bytes and a delta skips at most 255 rows for 4 bytes: no
// honest run-length picture holds more than 128 x 64 pixels per byte of data.
constexpr int64_t kRlePixelsPerByte = 128 * 64;

[[noreturn]] void Corrupt(const std::string& aWhat) { throw EInvalidGraphic("Corrupt BMP file: " + aWhat); }
[[noreturn]] void Unsupported(const std::string& aWhat) { throw EInvalidGraphic("Unsupported BMP file: " + aWhat); }

// Little-endian reads that cannot run past the end of the data.
class TByteReader {
 public:
  // The reader borrows the buffer without copying it, so the data must outlive it. LoadBmp passes
  // size 0 for a null pointer, which makes the first Has fail before a byte is read.
  TByteReader(const uint8_t* aData, size_t aSize) : FData(aData), FSize(aSize) {}
  // Comparing aCount with what is left avoids the sum aOffset + aCount, which could wrap around.
  // With 20 bytes of data, Has(18, 2) holds and Has(19, 2) does not.
  bool Has(size_t aOffset, size_t aCount) const { return aOffset <= FSize && aCount <= FSize - aOffset; }
  uint16_t U16(size_t at) const {
    if (!Has(at, 2)) Corrupt("truncated header");
    return uint16_t(FData[at] | FData[at + 1] << 8);
  }
  uint32_t U32(size_t at) const {
    if (!Has(at, 4)) Corrupt("truncated header");
    // Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 as a
    // plain int would run into the sign bit.
    return uint32_t(FData[at]) | uint32_t(FData[at + 1]) << 8 | uint32_t(FData[at + 2]) << 16 |
           uint32_t(FData[at + 3]) << 24;
  }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  // Does no check of its own: the caller must have covered the range first, as LoadBmp does once
  // for all uncompressed rows and DecodeRle does before each code.
  const uint8_t* At(size_t at) const { return FData + at; }
  size_t Size() const { return FSize; }

 private:
  const uint8_t* FData;
  size_t FSize;
};

// Carries the checked header to LoadBmp. After ValidateHeader returns, both dimensions are
// positive, their product is within MaxPixels, the palette lies inside the data and OffBits points
// at an existing byte.
struct TBmpHeader {
  uint32_t OffBits = 0;
  uint32_t HeaderSize = 0;
  int32_t Width = 0;
  int32_t Height = 0;  // absolute value
  bool TopDown = false;
  uint16_t BitCount = 0;
  uint32_t Compression = BI_RGB;
  uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  size_t PaletteOffset = 0;
  uint32_t PaletteCount = 0;
  uint32_t PaletteEntrySize = 4;
};

// Goes through the header in dependency order: the header size decides which fields exist, and the
// fields decide where masks and palette lie. The first broken rule throws. The length of the pixel
// data is left to LoadBmp, which works out the row size.
TBmpHeader ValidateHeader(const TByteReader& r) {
  TBmpHeader h;
  // 18 bytes reach to the end of the header size field at offset 14, which also covers the
  // unchecked At calls of the signature test.
  if (!r.Has(0, 18)) Corrupt("truncated header");
  if (r.At(0)[0] != 'B' || r.At(0)[1] != 'M') Unsupported("not a BMP file");
  h.OffBits = r.U32(10);
  h.HeaderSize = r.U32(14);
  const uint32_t hs = h.HeaderSize;
  // Later offsets rely on this list: size 12 has 16-bit dimensions and no compression field, sizes
  // from 52 have room for three masks, and sizes from 56 for a fourth.
  if (hs != 12 && hs != 40 && hs != 52 && hs != 56 && hs != 64 && hs != 108 && hs != 124)
    Unsupported("header size " + std::to_string(hs));
  if (!r.Has(14, hs)) Corrupt("truncated header");
  int64_t height;
  uint16_t planes;
  uint32_t clrUsed = 0;
  if (hs == 12) {
    h.Width = r.U16(18);
    height = r.U16(20);
    planes = r.U16(22);
    h.BitCount = r.U16(24);
    h.PaletteEntrySize = 3;
  } else {
    h.Width = r.I32(18);
    height = r.I32(22);
    planes = r.U16(26);
    h.BitCount = r.U16(28);
    h.Compression = r.U32(30);
    clrUsed = r.U32(46);
    if (hs >= 52)
      for (int i = 0; i < 3; ++i) h.Masks[i] = r.U32(54 + 4 * i);
    if (hs >= 56) h.Masks[3] = r.U32(66);
  }
  if (planes != 1) Corrupt("planes " + std::to_string(planes));
  if (h.Width <= 0) Corrupt("width " + std::to_string(h.Width));
  if (height == 0) Corrupt("height 0");
  h.TopDown = height < 0;
  // The height is held in 64 bits so that -2147483648 becomes 2147483648, which the next test
  // refuses; negating it as an int32_t would overflow.
  height = height < 0 ? -height : height;
  if (height > INT32_MAX) Corrupt("height");
  h.Height = static_cast<int32_t>(height);
  // The product needs 64 bits: 65536 x 65536 would come out as 0 in 32 bits and pass the limit.
  if (int64_t(h.Width) * h.Height > TBitmap::MaxPixels) Unsupported("image too large");
  const uint16_t bc = h.BitCount;
  if (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32) Unsupported("bit count " + std::to_string(bc));
  // A 64-byte header has other fields where the mask reads above looked. With compression limited
  // to 0, 1 and 2 here, those values are replaced by the fixed masks further down.
  if (hs == 64 && h.Compression > BI_RLE4) Unsupported("OS/2 compression " + std::to_string(h.Compression));
  switch (h.Compression) {
    case BI_RGB: break;
    case BI_RLE8:
      if (bc != 8) Corrupt("RLE8 with bit count " + std::to_string(bc));
      break;
    case BI_RLE4:
      if (bc != 4) Corrupt("RLE4 with bit count " + std::to_string(bc));
      break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
      if (bc != 16 && bc != 32) Corrupt("BITFIELDS with bit count " + std::to_string(bc));
      break;
    default: Unsupported("compression " + std::to_string(h.Compression));
  }
  // DecodeRle takes its first row as the bottom one and has no way to turn the order round.
  if (h.TopDown && (h.Compression == BI_RLE8 || h.Compression == BI_RLE4)) Corrupt("top-down RLE image");
  size_t next = 14 + size_t(hs);
  // An info header keeps its masks behind it.
  if (hs == 40 && (h.Compression == BI_BITFIELDS || h.Compression == BI_ALPHABITFIELDS)) {
    const int n = h.Compression == BI_ALPHABITFIELDS ? 4 : 3;
    if (!r.Has(next, 4 * n)) Corrupt("truncated masks");
    for (int i = 0; i < n; ++i) h.Masks[i] = r.U32(next + 4 * i);
    next += 4 * n;
  }
  if (h.Compression != BI_BITFIELDS && h.Compression != BI_ALPHABITFIELDS) {
    // Masks in a v4/v5 header of a BI_RGB image describe nothing: use the fixed layouts.
    if (bc == 16) {
      // Five bits each for red, green and blue, with the top bit unused: 0x7C00 is pure red.
      h.Masks[0] = 0x7C00, h.Masks[1] = 0x03E0, h.Masks[2] = 0x001F, h.Masks[3] = 0;
    } else {
      h.Masks[0] = 0xFF0000, h.Masks[1] = 0xFF00, h.Masks[2] = 0xFF, h.Masks[3] = 0;
    }
  }
  if (bc <= 8) {
    const uint32_t capacity = 1u << bc;
    // Zero means a full table, and a count a little too large is cut to what the indices can
    // reach: 200 colours in a 4-bit image become 16. Beyond 256 the next line refuses the file
    // instead.
    h.PaletteCount = (clrUsed == 0 || clrUsed > capacity) ? capacity : clrUsed;
    if (clrUsed > capacity && clrUsed > 256) Corrupt("colour count " + std::to_string(clrUsed));
    h.PaletteOffset = next;
    if (!r.Has(next, size_t(h.PaletteCount) * h.PaletteEntrySize)) Corrupt("truncated colour table");
    next += size_t(h.PaletteCount) * h.PaletteEntrySize;
  }
  // Pixel data may not start inside the headers, and at least one byte must follow the offset.
  // LoadBmp's subtraction of OffBits from the size depends on that.
  if (h.OffBits < 14 + hs || h.OffBits >= r.Size()) Corrupt("pixel data offset " + std::to_string(h.OffBits));
  return h;
}

// Position and width of a channel mask, for scaling its value to 8 bits.
struct TMaskChannel {
  uint32_t Mask = 0;
  int32_t Shift = 0;
  uint32_t Max = 0;
  explicit TMaskChannel(uint32_t aMask) : Mask(aMask) {
    // A zero mask leaves Max at 0, for which Get returns 0. Without this exit the search for the
    // lowest set bit would never find one.
    if (!aMask) return;
    while (!((aMask >> Shift) & 1)) ++Shift;
    Max = aMask >> Shift;
  }
  uint8_t Get(uint32_t v) const {
    if (!Max) return 0;
    // Scales with rounding to the nearest value: a 5-bit channel has Max 31, so 16 gives (16 * 255
    // + 15) / 31 = 132, and 31 gives 255. The masked value cannot exceed Max, so the result fits a
    // byte.
    return static_cast<uint8_t>((uint64_t((v & Mask) >> Shift) * 255 + Max / 2) / Max);
  }
};

// Decodes a run-length stream into 8-bit rows of aStride bytes (row 0 the bottom row, the block
// zeroed by the caller); returns the offset just past the end-of-bitmap code.
size_t DecodeRle(const TByteReader& r, size_t aAt, bool aRle4, int32_t w, int32_t h, uint8_t* aOut, size_t aStride) {
  size_t p = aAt;
  const size_t end = r.Size();
  // The position is 64 bits wide because x grows with each run and delta until an end-of-line code
  // resets it, and may go far beyond the width.
  int64_t x = 0, y = 0;
  // Pixels outside the picture are dropped but still advance x, so an overlong run does not wrap
  // into the next row. This is the only place that writes to aOut.
  auto put = [&](uint8_t v) {
    if (x < w && y < h) aOut[size_t(y) * aStride + size_t(x)] = v;
    ++x;
  };
  for (;;) {
    if (p + 2 > end) Corrupt("run-length data ends without end-of-bitmap");
    const uint8_t count = r.At(p)[0], code = r.At(p)[1];
    p += 2;
    if (count > 0) {
      // An encoded run in RLE4 alternates two indices, high half first: count 5 with code 0x12
      // gives 1, 2, 1, 2, 1.
      for (int i = 0; i < count; ++i) put(aRle4 ? ((i & 1) ? (code & 15) : (code >> 4)) : code);
    } else if (code == 0) {
      x = 0;
      ++y;
    } else if (code == 1) {
      return p;
    } else if (code == 2) {
      if (p + 2 > end) Corrupt("run-length data ends inside a delta");
      // A delta moves right and up from the current position, and the pixels passed over keep what
      // the block already held.
      x += r.At(p)[0];
      y += r.At(p)[1];
      p += 2;
    } else {
      const size_t bytes = aRle4 ? (size_t(code) + 1) / 2 : code;
      // Literal runs are padded to an even number of bytes. Five RLE4 pixels take 3 bytes and are
      // followed by one pad byte, so p must move by 4 or the next code would be read out of step.
      const size_t padded = (bytes + 1) & ~size_t(1);
      if (p + padded > end) Corrupt("run-length data ends inside a literal run");
      for (int i = 0; i < code; ++i) {
        const uint8_t b = r.At(p)[aRle4 ? i / 2 : i];
        put(aRle4 ? ((i & 1) ? (b & 15) : (b >> 4)) : b);
      }
      p += padded;
    }
    // The clamp runs after each code, so y stays small however many line ends follow. At y == h,
    // put already rejects all writes.
    if (y > h) y = h;  // writes above the top row are dropped
  }
}

}  // namespace

void TBitmap::LoadFromBuffer(const void* aData, std::size_t aSize) { LoadBmp(aData, aSize); }

// Decodes into local buffers and returns how many bytes from the start of the data the picture
// used, which LoadFromStream needs to place the stream. A throw during decoding leaves the bitmap
// as it was.
std::size_t TBitmap::LoadBmp(const void* aData, std::size_t aSize) {
  const TByteReader r(static_cast<const uint8_t*>(aData), aData ? aSize : 0);
  const TBmpHeader h = ValidateHeader(r);
  const int32_t w = h.Width, ht = h.Height;

  std::vector<RGBQUAD> table(h.PaletteCount);
  for (uint32_t i = 0; i < h.PaletteCount; ++i) {
    const uint8_t* e = r.At(h.PaletteOffset + size_t(i) * h.PaletteEntrySize);
    // The file stores blue, green, red, as RGBQUAD does. A fourth byte, present in 4-byte entries,
    // is replaced by 0.
    table[i] = RGBQUAD{e[0], e[1], e[2], 0};
  }

  TPixelFormat format;
  switch (h.BitCount) {
    case 1: format = pf1bit; break;
    // 4-bit pictures are widened to one index per byte, which is also the form DecodeRle writes
    // for RLE4. The palette and the index values stay the same.
    case 4:
    case 8: format = pf8bit; break;
    case 16:
    case 24: format = pf24bit; break;
    default: format = pf32bit;
  }
  // A 1-bit pixel can be 0 or 1 even when the file lists a single colour, so the missing second
  // entry is filled with white.
  if (format == pf1bit && table.size() < 2) table.resize(2, RGBQUAD{255, 255, 255, 0});
  const bool rle = h.Compression == BI_RLE8 || h.Compression == BI_RLE4;
  const size_t inStride = size_t(rvpixel::Stride(w, h.BitCount));
  // Uncompressed data must all be there before the picture's memory is taken; run-length data must
  // be able to cover the picture at the best ratio the codes allow.
  if (!rle && !r.Has(h.OffBits, inStride * size_t(ht))) Corrupt("truncated pixel data");
  if (rle) {
    const int64_t data = r.Size() > h.OffBits ? int64_t(r.Size() - h.OffBits) : 0;
    rvpicture::CheckCompressedSize("BMP", int64_t(w) * ht, data, kRlePixelsPerByte);
  }
  const int32_t outBits = PixelFormatBits(format);
  rvpicture::CheckImageBytes("BMP", w, ht, outBits);
  const size_t outStride = size_t(rvpixel::Stride(w, outBits));
  TPixelBlock block(outStride * size_t(ht));

  size_t consumed;
  if (rle) {
    consumed = DecodeRle(r, h.OffBits, h.Compression == BI_RLE4, w, ht, block.data(), outStride);
  } else {
    consumed = h.OffBits + inStride * size_t(ht);
    const TMaskChannel red(h.Masks[0]), green(h.Masks[1]), blue(h.Masks[2]), alpha(h.Masks[3]);
    const bool plain32 = h.BitCount == 32 && h.Compression == BI_RGB;
    for (int32_t fy = 0; fy < ht; ++fy) {
      const uint8_t* in = r.At(h.OffBits + size_t(fy) * inStride);
      // Memory rows run bottom-up. In a top-down file of height 3, file row 0 goes to memory row 2
      // and file row 2 to memory row 0.
      const int32_t y = h.TopDown ? ht - 1 - fy : fy;  // memory row y, 0 the bottom row
      uint8_t* out = block.data() + size_t(y) * outStride;
      switch (h.BitCount) {
        case 1:
        case 8:
        case 24: std::memcpy(out, in, size_t(rvpixel::Stride(w, h.BitCount))); break;
        case 4:
          // The left pixel of each pair is in the high half of the byte.
          for (int32_t x = 0; x < w; ++x) out[x] = (x & 1) ? (in[x >> 1] & 15) : (in[x >> 1] >> 4);
          break;
        case 16:
          for (int32_t x = 0; x < w; ++x) {
            const uint32_t v = uint32_t(in[2 * x] | in[2 * x + 1] << 8);
            out[3 * x] = blue.Get(v), out[3 * x + 1] = green.Get(v), out[3 * x + 2] = red.Get(v);
          }
          break;
        case 32:
          // Without masks the fourth byte is copied as it stands. In the masked branch it comes
          // from the alpha mask, and is 0 when that mask is 0.
          if (plain32) {
            std::memcpy(out, in, size_t(w) * 4);
          } else {
            for (int32_t x = 0; x < w; ++x) {
              const uint32_t v = uint32_t(in[4 * x]) | uint32_t(in[4 * x + 1]) << 8 | uint32_t(in[4 * x + 2]) << 16 |
                                 uint32_t(in[4 * x + 3]) << 24;
              out[4 * x] = blue.Get(v), out[4 * x + 1] = green.Get(v), out[4 * x + 2] = red.Get(v);
              out[4 * x + 3] = alpha.Get(v);
            }
          }
          break;
      }
    }
  }
  SetImage(w, ht, format, std::move(block), std::move(table));
  Changed();
  return consumed;
}

void TBitmap::LoadFromStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  const int64_t size = aStream.Size() - start;
  if (size < 0 || size > INT32_MAX) throw EInvalidGraphic("Unsupported BMP file: stream too large");
  std::vector<uint8_t> data(static_cast<size_t>(size));
  const int32_t got = aStream.Read(data.data(), static_cast<int32_t>(size));
  // After a short read only the bytes received count, so the zeros left in the buffer are not
  // taken for picture data. A negative result becomes size 0, which ValidateHeader refuses.
  const size_t consumed = LoadBmp(data.data(), static_cast<size_t>(std::max(got, 0)));
  // The stream ends up just behind the picture, as a reader of embedded pictures expects.
  aStream.SetPosition(start + int64_t(consumed));
}

void TBitmap::SaveToStream(TStream& aStream) const {
  const std::vector<uint8_t> data = SaveToBuffer();
  aStream.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
}

// Lays out a 14-byte file header, a 40-byte info header, masks for pf16bit, the colour table and
// the rows. For 256 colours the rows start at 54 + 1024 = 1078.
std::vector<uint8_t> TBitmap::SaveToBuffer() const {
  const int32_t bits = PixelFormatBits(FPixelFormat);
  // A 16-bit file without masks means 5-5-5, so the 5-6-5 layout of pf16bit must be spelled out.
  const bool bitfields = FPixelFormat == pf16bit;
  const uint32_t tableCount = uint32_t(FColorTable.size());
  const uint32_t headerEnd = 14 + 40 + (bitfields ? 12 : 0) + 4 * tableCount;
  const size_t imageBytes = FBits.size();
  // The zero fill supplies the header fields not set below, such as the reserved bytes at 6 and
  // the important-colour count at 50.
  std::vector<uint8_t> out(headerEnd + imageBytes, 0);
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, uint32_t(out.size()));
  put32(10, headerEnd);
  put32(14, 40);
  put32(18, uint32_t(FWidth));
  // A positive height marks the rows as bottom-up, which is what lets them be copied in one block
  // at the end.
  put32(22, uint32_t(FHeight));
  put16(26, 1);
  put16(28, uint32_t(bits));
  put32(30, bitfields ? BI_BITFIELDS : BI_RGB);
  put32(34, uint32_t(imageBytes));
  put32(38, 3780);  // 96 dpi
  put32(42, 3780);
  put32(46, tableCount);
  size_t at = 54;
  if (bitfields) {
    put32(at, 0xF800), put32(at + 4, 0x07E0), put32(at + 8, 0x001F);
    at += 12;
  }
  for (const RGBQUAD& q : FColorTable) {
    out[at] = q.rgbBlue, out[at + 1] = q.rgbGreen, out[at + 2] = q.rgbRed, out[at + 3] = 0;
    at += 4;
  }
  // Our rows are already the file's rows: bottom-up, padded to 4 bytes.
  if (imageBytes) std::memcpy(out.data() + headerEnd, FBits.data(), imageBytes);
  return out;
}

void TBitmap::LoadFromFile(const std::string& aFileName) {
  std::string data;
  if (!ReadWholeFile(aFileName, data)) throw EStreamError("Cannot open file \"" + aFileName + "\"");
  LoadFromBuffer(data.data(), data.size());
}

void TBitmap::SaveToFile(const std::string& aFileName) const {
  const std::vector<uint8_t> data = SaveToBuffer();
  AtomicWriteFile(aFileName, data.data(), data.size());
}
