#pragma once
// The PNG target's mutator: libFuzzer's own mutation, then the checksums mended and the image data
// fitted to the header, so that mutations get past libpng's checks into the reader. libpng refuses a
// chunk with a wrong CRC, and image data whose size or Adler-32 does not match the header fails at the
// last row; unmended, nearly every mutation stops at the first of them. What the fuzzer keeps is then
// a file any PNG reader takes as far as its bytes allow.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* aData, size_t aSize, size_t aMaxSize);

namespace pngfuzz {

constexpr size_t kSignatureBytes = 8;
// Larger images keep their data as mutated: small ones take the same paths through the reader, and
// re-encoding large ones would slow every run down.
constexpr uint64_t kMaxRawBytes = uint64_t{1} << 16;

inline uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void PutBigEndian32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

struct TChunk {
  size_t At;  // of its length field
  uint32_t Length;
  bool Is(const uint8_t* aData, const char* aType) const { return std::memcmp(aData + At + 4, aType, 4) == 0; }
};

// The whole chunks after the signature, up to the first that runs past the end.
inline std::vector<TChunk> Chunks(const uint8_t* aData, size_t aSize) {
  std::vector<TChunk> chunks;
  for (size_t at = kSignatureBytes; at + 12 <= aSize;) {
    const uint32_t len = BigEndian32(aData + at);
    if (len > aSize - at - 12) break;
    chunks.push_back({at, len});
    at += 12 + size_t(len);
  }
  return chunks;
}

inline void MendCrcs(uint8_t* aData, size_t aSize) {
  for (const TChunk& c : Chunks(aData, aSize))
    PutBigEndian32(aData + c.At + 8 + c.Length, uint32_t(crc32(0, aData + c.At + 4, uInt(4 + c.Length))));
}

// The rows of each interlace pass of the header's image, inflated: a filter byte, then the pixels.
struct TPass {
  uint64_t Rows, RowBytes;
};

// Empty for a header that is none or an image over kMaxRawBytes.
inline std::vector<TPass> Passes(const uint8_t* aHeader) {
  const uint64_t w = BigEndian32(aHeader), h = BigEndian32(aHeader + 4);
  const uint8_t depth = aHeader[8], colourType = aHeader[9], interlace = aHeader[12];
  static const uint8_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
  if (colourType > 6 || kChannels[colourType] == 0 || depth == 0 || depth > 16 || interlace > 1) return {};
  if (w == 0 || h == 0 || w * h > kMaxRawBytes) return {};
  const uint64_t bits = uint64_t(depth) * kChannels[colourType];
  // First column, column step, first row and row step: the whole image, then the seven Adam7 passes.
  static const uint8_t kGrids[8][4] = {{0, 1, 0, 1}, {0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8},
                                       {2, 4, 0, 4}, {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
  std::vector<TPass> passes;
  uint64_t total = 0;
  for (int i = interlace == 1 ? 1 : 0; i < (interlace == 1 ? 8 : 1); ++i) {
    const uint8_t* p = kGrids[i];
    if (w <= p[0] || h <= p[2]) continue;
    const uint64_t pw = (w - p[0] + p[1] - 1) / p[1], ph = (h - p[2] + p[3] - 1) / p[3];
    passes.push_back({ph, 1 + (pw * bits + 7) / 8});
    total += ph * passes.back().RowBytes;
  }
  return total <= kMaxRawBytes ? passes : std::vector<TPass>{};
}

// Replaces the image data by data the header's rows fit: what the data inflates to, cut or padded with
// zero bytes, a filter byte out of range made one in range, deflated into one IDAT chunk where the first
// one was. Data that already fits stays. False when nothing was changed.
inline bool FitImageData(std::vector<uint8_t>& aFile) {
  const std::vector<TChunk> chunks = Chunks(aFile.data(), aFile.size());
  if (chunks.empty() || !chunks[0].Is(aFile.data(), "IHDR") || chunks[0].Length != 13) return false;
  const std::vector<TPass> passes = Passes(aFile.data() + chunks[0].At + 8);
  if (passes.empty()) return false;
  uint64_t rawBytes = 0;
  for (const TPass& p : passes) rawBytes += p.Rows * p.RowBytes;
  std::vector<uint8_t> packed;
  for (const TChunk& c : chunks)
    if (c.Is(aFile.data(), "IDAT"))
      packed.insert(packed.end(), aFile.begin() + c.At + 8, aFile.begin() + c.At + 8 + c.Length);
  // One byte more than the header needs: inflating into it tells a stream that is too long.
  std::vector<uint8_t> raw(rawBytes + 1);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = packed.data();
  z.avail_in = uInt(packed.size());
  z.next_out = raw.data();
  z.avail_out = uInt(raw.size());
  const int ended = inflate(&z, Z_FINISH);
  const uint64_t inflated = z.total_out;
  inflateEnd(&z);
  bool changed = ended != Z_STREAM_END || inflated != rawBytes;
  raw.resize(rawBytes);
  if (inflated < rawBytes) std::memset(raw.data() + inflated, 0, rawBytes - inflated);
  uint8_t* row = raw.data();
  for (const TPass& p : passes)
    for (uint64_t y = 0; y < p.Rows; ++y, row += p.RowBytes)
      if (*row > 4) {
        *row %= 5;
        changed = true;
      }
  if (!changed) return false;
  std::vector<uint8_t> deflated(compressBound(uLong(rawBytes)));
  uLongf deflatedBytes = deflated.size();
  if (compress2(deflated.data(), &deflatedBytes, raw.data(), uLong(rawBytes), Z_BEST_SPEED) != Z_OK) return false;
  std::vector<uint8_t> out(aFile.begin(), aFile.begin() + kSignatureBytes);
  bool placed = false;
  for (const TChunk& c : chunks) {
    if (!c.Is(aFile.data(), "IDAT")) {
      out.insert(out.end(), aFile.begin() + c.At, aFile.begin() + c.At + 12 + c.Length);
    } else if (!placed) {
      uint8_t head[8];
      PutBigEndian32(head, uint32_t(deflatedBytes));
      std::memcpy(head + 4, "IDAT", 4);
      out.insert(out.end(), head, head + 8);
      out.insert(out.end(), deflated.begin(), deflated.begin() + deflatedBytes);
      out.insert(out.end(), 4, 0);  // the CRC, mended with the others
      placed = true;
    }
  }
  if (!placed) return false;
  // Bytes after the last whole chunk stay.
  const TChunk& last = chunks.back();
  out.insert(out.end(), aFile.begin() + last.At + 12 + last.Length, aFile.end());
  aFile.swap(out);
  return true;
}

}  // namespace pngfuzz

// One in eight mutations keeps its image data as mutated, so that libpng still meets broken streams.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* aData, size_t aSize, size_t aMaxSize, unsigned int aSeed) {
  size_t size = LLVMFuzzerMutate(aData, aSize, aMaxSize);
  if (aSeed % 8 != 0) {
    std::vector<uint8_t> file(aData, aData + size);
    if (pngfuzz::FitImageData(file) && file.size() <= aMaxSize) {
      std::memcpy(aData, file.data(), file.size());
      size = file.size();
    }
  }
  pngfuzz::MendCrcs(aData, size);
  return size;
}
