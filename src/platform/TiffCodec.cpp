// TIFF reading through libtiff, from memory or from a file read at offsets. libtiff decompresses the
// strips and tiles; the common kinds (bilevel and grey of 1 to 16 bits, min-is-white or min-is-black,
// palettes of 1 to 8 bits, RGB of 1 to 16 bits, with or without alpha, planes together or apart) are
// converted here sample by sample, rounded as ImageMagick rounds them. libtiff's RGBA image, which
// premultiplies straight alpha and back and gets some grey layouts wrong, converts only the rest (YCbCr,
// CMYK, CIE Lab, LogLuv, JPEG, other depths and sample formats). We keep the alpha only when the file
// has an extra alpha sample, and hand it over straight.
//
// The pixels go to the bitmap a few rows at a time whatever the file's layout, and land upright
// whatever its orientation: a large strip is read a few rows at a time (a subsampled YCbCr one a few
// block rows at a time), a tile is held whole.
//
// Sections: where libtiff reads from; pixels into the upright bitmap; the exact conversion; libtiff's
// RGBA conversion; strips and tiles; the checks before anything is allocated; DecodeTiff.
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/FileMapping.h"
#include "platform/Picture.h"
#include "platform/PictureSupport.h"

namespace {

constexpr const char* kTiff = "TIFF";

[[noreturn]] void BadData() { rvpicture::Corrupt(kTiff, "bad image data"); }

// ---- Where libtiff reads from ----

// The bytes of a file in memory, or a file read at offsets (its pages are not kept: a large
// uncompressed file costs the picture, not the picture and the file). A view of them may show bytes of
// its own in place of the first eight and after the end (see BlockRowView).
struct TTiffSource {
  const uint8_t* Data = nullptr;
  const TFileMapping* File = nullptr;
  uint64_t Size = 0;
  std::array<uint8_t, 8> Head{};
  bool HasHead = false;
  std::vector<uint8_t> Tail;
};

// One libtiff handle's read position in a source.
struct TTiffStream {
  const TTiffSource* Source;
  uint64_t Pos;
};

tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t size) {
  auto* s = static_cast<TTiffStream*>(h);
  const TTiffSource& src = *s->Source;
  const uint64_t end = src.Size + src.Tail.size();
  if (size <= 0 || s->Pos >= end) return 0;
  const size_t n = size_t(std::min<uint64_t>(uint64_t(size), end - s->Pos));
  auto* out = static_cast<uint8_t*>(buf);
  size_t done = 0;
  while (done < n) {
    const uint64_t at = s->Pos + done;
    size_t take = 0;
    if (src.HasHead && at < src.Head.size()) {
      take = std::min<size_t>(n - done, size_t(src.Head.size() - at));
      std::memcpy(out + done, src.Head.data() + at, take);
    } else if (at < src.Size) {
      take = size_t(std::min<uint64_t>(n - done, src.Size - at));
      if (src.Data) {
        std::memcpy(out + done, src.Data + at, take);
      } else {
        const int64_t got = src.File->ReadAt(out + done, take, at);
        if (got <= 0) break;  // a file cut short reads as a short file
        take = size_t(got);
      }
    } else {
      take = size_t(std::min<uint64_t>(n - done, end - at));
      std::memcpy(out + done, src.Tail.data() + (at - src.Size), take);
    }
    done += take;
  }
  s->Pos += done;
  return tsize_t(done);
}

tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }

toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<TTiffStream*>(h);
  const uint64_t end = s->Source->Size + s->Source->Tail.size();
  uint64_t base = whence == SEEK_CUR ? s->Pos : whence == SEEK_END ? end : 0;
  // Offsets are unsigned: a negative relative seek arrives wrapped around and wraps back here.
  const uint64_t pos = base + off;
  if (pos > end) return toff_t(-1);
  s->Pos = pos;
  return pos;
}

int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) {
  const auto* s = static_cast<TTiffStream*>(h);
  return s->Source->Size + s->Source->Tail.size();
}
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// A libtiff handle over a source with its own read position; Tif is null when the header cannot be read.
struct TTiffFile {
  TTiffStream Stream;
  TIFF* Tif = nullptr;
  explicit TTiffFile(const TTiffSource& aSource) : Stream{&aSource, 0} {
    // "m": libtiff reads through TiffRead rather than a mapping of its own.
    Tif = TIFFClientOpen("picture", "rm", &Stream, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                         TiffUnmap);
  }
  ~TTiffFile() {
    if (Tif) TIFFClose(Tif);
  }
  TTiffFile(const TTiffFile&) = delete;
  TTiffFile& operator=(const TTiffFile&) = delete;
};

// ---- Pixels into the upright bitmap ----

// Takes the stored picture's pixels as the bitmap's blue, green, red (and alpha) bytes and puts them where
// the file's orientation says. Whole rows go through TOrientedRows, which writes a turned picture's
// columns in runs; pieces of rows (of a tile) are placed one by one, a tile being small.
class TUprightSink {
 public:
  TUprightSink(TBitmap& aBmp, int32_t aOrientation, uint32_t aWidth, uint32_t aHeight)
      : FBmp(aBmp),
        FOrientation(aOrientation),
        FWidth(aWidth),
        FHeight(aHeight),
        FBytes(size_t(aBmp.BitsPerPixel() / 8)),
        FRows(aBmp, aOrientation, int32_t(aWidth), int32_t(aHeight)) {}

  // aCount pixels of stored row aY from column aX.
  void Put(uint32_t aX, uint32_t aY, uint32_t aCount, const uint8_t* aPixels) {
    if (aX == 0 && aCount == FWidth) {
      FRows.Put(int32_t(aY), aPixels);
      return;
    }
    // Upright column and row of stored (x, y) for 1 to 8: (x, y), (W-1-x, y), (W-1-x, H-1-y), (x, H-1-y),
    // (y, x), (H-1-y, x), (H-1-y, W-1-x), (y, W-1-x).
    const int32_t o = FOrientation;
    const bool mirrorX = o == 2 || o == 3 || o == 7 || o == 8, mirrorY = o == 3 || o == 4 || o == 6 || o == 7;
    if (!rvpicture::OrientationSwapsSides(o)) {
      uint8_t* row = FBmp.ScanLine(int32_t(mirrorY ? FHeight - 1 - aY : aY));
      if (!mirrorX) {
        std::memcpy(row + size_t(aX) * FBytes, aPixels, size_t(aCount) * FBytes);
        return;
      }
      for (uint32_t i = 0; i < aCount; ++i)
        std::memcpy(row + size_t(FWidth - 1 - aX - i) * FBytes, aPixels + size_t(i) * FBytes, FBytes);
      return;
    }
    // On its side: the stored row is an upright column, its pixels rows apart.
    const size_t column = size_t(mirrorY ? FHeight - 1 - aY : aY) * FBytes;
    for (uint32_t i = 0; i < aCount; ++i) {
      const uint32_t x = aX + i;
      std::memcpy(FBmp.ScanLine(int32_t(mirrorX ? FWidth - 1 - x : x)) + column, aPixels + size_t(i) * FBytes, FBytes);
    }
  }

 private:
  TBitmap& FBmp;
  int32_t FOrientation;
  uint32_t FWidth, FHeight;
  size_t FBytes;
  rvpicture::TOrientedRows FRows;
};

// Turns decoded samples into pixels for the sink.
class TConverter {
 public:
  virtual ~TConverter() = default;
  // Stored rows aY.. (aRows of them), aCount pixels from column aX, from the decoded samples: one pointer
  // per plane read, at the first row; rows (block rows of subsampled YCbCr) aRowBytes apart, in a buffer
  // aPitch pixels wide.
  virtual void Rows(const std::vector<uint8_t*>& aPlanes, size_t aRowBytes, uint32_t aPitch, uint32_t aX, uint32_t aY,
                    uint32_t aCount, uint32_t aRows) = 0;
};

// ---- The exact conversion ----

// The kinds converted here, and how their samples lie.
struct TExactLayout {
  enum TKind : uint8_t { ekGrey, ekPalette, ekRgb } Kind = ekGrey;
  uint16_t Bits = 8;
  uint16_t Samples = 1;  // per pixel, extra ones included
  uint16_t Colours = 1;  // 1 for grey and palette, 3 for RGB; the alpha sample follows them
  bool Alpha = false;
  bool Premultiplied = false;
  bool MinIsWhite = false;
  bool Separate = false;
  std::vector<std::array<uint8_t, 3>> Palette;  // red, green, blue of each index
};

// The palette in 8 bits: ImageMagick and libtiff take a table whose entries all stay under 256 as an old
// 8-bit one; ImageMagick scales a 16-bit one rounding down (libtiff keeps the high byte, up to 1 off).
std::vector<std::array<uint8_t, 3>> PaletteOf(TIFF* aTif, uint16_t aBits) {
  uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  if (!TIFFGetField(aTif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return {};
  const size_t n = size_t(1) << aBits;
  bool eightBit = true;
  for (size_t i = 0; i < n; ++i) eightBit = eightBit && r[i] < 256 && g[i] < 256 && b[i] < 256;
  std::vector<std::array<uint8_t, 3>> table(n);
  for (size_t i = 0; i < n; ++i) {
    const uint16_t c[3] = {r[i], g[i], b[i]};
    for (int k = 0; k < 3; ++k) table[i][k] = uint8_t(eightBit ? c[k] : uint32_t(c[k]) * 255 / 65535);
  }
  return table;
}

// The layout when the picture is one of the kinds converted here; false for the rest.
bool ExactLayoutOf(TIFF* aTif, bool aAlpha, bool aPremultiplied, TExactLayout& aLayout) {
  uint16_t bits = 1, samples = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG, photometric = 0;
  uint16_t compression = COMPRESSION_NONE, extraCount = 0;
  uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(aTif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  if (format != SAMPLEFORMAT_UINT || compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG) return false;
  if (!TIFFGetField(aTif, TIFFTAG_PHOTOMETRIC, &photometric)) {
    // As libtiff reads a file without the tag: by the count of colour samples.
    const int colours = int(samples) - int(extraCount);
    if (colours != 1 && colours != 3) return false;
    photometric = colours == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
  }
  TExactLayout l;
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: l.Kind = TExactLayout::ekGrey; break;
    case PHOTOMETRIC_PALETTE: l.Kind = TExactLayout::ekPalette; break;
    case PHOTOMETRIC_RGB: l.Kind = TExactLayout::ekRgb; break;
    default: return false;
  }
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && !(bits == 16 && l.Kind != TExactLayout::ekPalette))
    return false;
  l.Bits = bits;
  l.Samples = samples;
  l.Colours = l.Kind == TExactLayout::ekRgb ? 3 : 1;
  l.Alpha = aAlpha;
  l.Premultiplied = aAlpha && aPremultiplied && l.Kind != TExactLayout::ekPalette;
  l.MinIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
  l.Separate = planar == PLANARCONFIG_SEPARATE;
  if (samples < l.Colours + (aAlpha ? 1 : 0)) return false;
  if (l.Kind == TExactLayout::ekPalette && (l.Palette = PaletteOf(aTif, bits)).empty()) return false;
  aLayout = std::move(l);
  return true;
}

// Sample k of a row of aBits-bit samples (16-bit ones in the machine's order, as libtiff hands them).
template <int Bits>
uint32_t SampleAt(const uint8_t* aRow, size_t k) {
  if constexpr (Bits == 8) {
    return aRow[k];
  } else if constexpr (Bits == 16) {
    uint16_t v;
    std::memcpy(&v, aRow + 2 * k, 2);
    return v;
  } else {
    const size_t bit = k * Bits;
    return uint32_t(aRow[bit >> 3] >> (8 - Bits - (bit & 7))) & ((1u << Bits) - 1);
  }
}

// A sample of aBits bits in 8: exact for 1 to 8 bits, and for 16 the rounding ImageMagick's does.
template <int Bits>
uint8_t To8(uint32_t v) {
  constexpr uint32_t kMax = (1u << Bits) - 1;
  if constexpr (Bits == 16)
    return uint8_t((v * 255 + 32767) / kMax);
  else
    return uint8_t(v * 255 / kMax);
}

class TExactConverter : public TConverter {
 public:
  TExactConverter(const TExactLayout& aLayout, TUprightSink& aSink, uint32_t aWidth)
      : FLayout(aLayout), FSink(aSink), FRow(size_t(aWidth) * (aLayout.Alpha ? 4 : 3)) {}

  void Rows(const std::vector<uint8_t*>& aPlanes, size_t aRowBytes, uint32_t /*aPitch*/, uint32_t aX, uint32_t aY,
            uint32_t aCount, uint32_t aRows) override {
    switch (FLayout.Bits) {
      case 1: RowsOf<1>(aPlanes, aRowBytes, aX, aY, aCount, aRows); break;
      case 2: RowsOf<2>(aPlanes, aRowBytes, aX, aY, aCount, aRows); break;
      case 4: RowsOf<4>(aPlanes, aRowBytes, aX, aY, aCount, aRows); break;
      case 8: RowsOf<8>(aPlanes, aRowBytes, aX, aY, aCount, aRows); break;
      default: RowsOf<16>(aPlanes, aRowBytes, aX, aY, aCount, aRows); break;
    }
  }

 private:
  template <int Bits>
  void RowsOf(const std::vector<uint8_t*>& aPlanes, size_t aRowBytes, uint32_t aX, uint32_t aY, uint32_t aCount,
              uint32_t aRows) {
    constexpr uint32_t kMax = (1u << Bits) - 1;
    const TExactLayout& l = FLayout;
    const int channels = l.Colours + (l.Alpha ? 1 : 0);
    // Sample i of channel c is sample First[c] + i * Step of its plane's row.
    const size_t step = l.Separate ? 1 : l.Samples;
    size_t first[4];
    for (int c = 0; c < channels; ++c) first[c] = l.Separate ? 0 : size_t(c);
    const size_t out = l.Alpha ? 4 : 3;
    for (uint32_t r = 0; r < aRows; ++r) {
      const uint8_t* row[4];
      for (int c = 0; c < channels; ++c) row[c] = aPlanes[l.Separate ? size_t(c) : 0] + r * aRowBytes;
      uint8_t* d = FRow.data();
      for (uint32_t i = 0; i < aCount; ++i, d += out) {
        uint32_t v[3];
        for (int c = 0; c < l.Colours; ++c) v[c] = SampleAt<Bits>(row[c], first[c] + i * step);
        const uint32_t a = l.Alpha ? SampleAt<Bits>(row[l.Colours], first[l.Colours] + i * step) : kMax;
        if (l.Premultiplied && a != 0 && a != kMax)
          // Rounded down, as ImageMagick divides; a transparent pixel keeps what it stores.
          for (int c = 0; c < l.Colours; ++c) v[c] = std::min(kMax, v[c] * kMax / a);
        if (l.Kind == TExactLayout::ekPalette) {
          const std::array<uint8_t, 3>& p = l.Palette[v[0]];
          d[0] = p[2];
          d[1] = p[1];
          d[2] = p[0];
        } else if (l.Kind == TExactLayout::ekGrey) {
          d[0] = d[1] = d[2] = To8<Bits>(l.MinIsWhite ? kMax - v[0] : v[0]);
        } else {
          d[0] = To8<Bits>(v[2]);
          d[1] = To8<Bits>(v[1]);
          d[2] = To8<Bits>(v[0]);
        }
        if (l.Alpha) d[3] = To8<Bits>(a);
      }
      FSink.Put(aX, aY + r, aCount, FRow.data());
    }
  }

  const TExactLayout& FLayout;
  TUprightSink& FSink;
  std::vector<uint8_t> FRow;
};

// ---- libtiff's RGBA conversion ----

// libtiff's RGBA pixels as the bitmap's blue, green, red (and alpha) bytes.
void CopyRgbaRow(const uint32_t* s, uint32_t w, bool aAlpha, uint8_t* d) {
  for (uint32_t x = 0; x < w; ++x) {
    const uint32_t p = s[x];
    d[0] = uint8_t(TIFFGetB(p));
    d[1] = uint8_t(TIFFGetG(p));
    d[2] = uint8_t(TIFFGetR(p));
    if (aAlpha) {
      // libtiff hands colours premultiplied by alpha; the bitmap keeps them straight.
      const uint32_t a = TIFFGetA(p);
      if (a > 0 && a < 255)
        for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::min<uint32_t>(255, (d[c] * 255u + a / 2) / a));
      d[3] = uint8_t(a);
      d += 4;
    } else {
      d += 3;
    }
  }
}

class TRgbaConverter : public TConverter {
 public:
  TRgbaConverter(TIFFRGBAImage& aImage, TUprightSink& aSink, uint32_t aWidth, bool aAlpha)
      : FImage(aImage), FSink(aSink), FAlpha(aAlpha), FRow(size_t(aWidth) * (aAlpha ? 4 : 3)) {}

  void Rows(const std::vector<uint8_t*>& aPlanes, size_t /*aRowBytes*/, uint32_t aPitch, uint32_t aX, uint32_t aY,
            uint32_t aCount, uint32_t aRows) override {
    FRgba.resize(size_t(aCount) * aRows);
    const int32_t skew = int32_t(aPitch - aCount);
    if (FImage.isContig) {
      FImage.put.contig(&FImage, FRgba.data(), aX, 0, aCount, aRows, skew, 0, aPlanes[0]);
    } else {
      uint8_t* p0 = aPlanes[0];
      uint8_t* p1 = aPlanes.size() > 2 ? aPlanes[1] : p0;
      uint8_t* p2 = aPlanes.size() > 2 ? aPlanes[2] : p0;
      uint8_t* pa = FImage.alpha ? aPlanes.back() : nullptr;
      FImage.put.separate(&FImage, FRgba.data(), aX, 0, aCount, aRows, skew, 0, p0, p1, p2, pa);
    }
    for (uint32_t r = 0; r < aRows; ++r) {
      CopyRgbaRow(FRgba.data() + size_t(r) * aCount, aCount, FAlpha, FRow.data());
      FSink.Put(aX, aY + r, aCount, FRow.data());
    }
  }

  // The planes to read for a separated image, as libtiff's own reader picks them: grey or palette, or
  // three colours, then the alpha (CMYK's black counts as one).
  std::vector<uint16_t> Planes() const {
    const uint16_t colours = FImage.photometric == PHOTOMETRIC_MINISWHITE ||
                                     FImage.photometric == PHOTOMETRIC_MINISBLACK ||
                                     FImage.photometric == PHOTOMETRIC_PALETTE
                                 ? 1
                                 : 3;
    std::vector<uint16_t> planes{0};
    if (colours > 1) planes.insert(planes.end(), {1, 2});
    if (FImage.alpha) planes.push_back(colours);
    return planes;
  }

 private:
  TIFFRGBAImage& FImage;
  TUprightSink& FSink;
  bool FAlpha;
  std::vector<uint8_t> FRow;
  std::vector<uint32_t> FRgba;
};

// ---- Strips and tiles ----

// Decoded bytes handled in one step, and the largest strip decoded whole: a larger strip is read a few
// rows at a time.
constexpr size_t kStepBytes = size_t(1) << 20;
constexpr uint64_t kWholeStripBytes = uint64_t(4) << 20;

// Room for decoded samples, one block per plane, left unwritten until libtiff decodes into it: a file
// that lies about its data fails before its pages are touched.
std::vector<std::unique_ptr<uint8_t[]>> PlaneBuffers(size_t aPlanes, size_t aBytes) {
  std::vector<std::unique_ptr<uint8_t[]>> buffers(aPlanes);
  for (auto& b : buffers) b.reset(new uint8_t[aBytes]);
  return buffers;
}

// What the decoders share.
struct TDecode {
  TIFF* Tif;
  const TTiffSource& Source;
  TConverter& Converter;
  std::vector<uint16_t> Planes;  // the planes read: {0} for planes together
  uint32_t Width, Height;
  // Rows in a block of the YCbCr subsampling when libtiff hands the samples as stored, else 1.
  uint32_t BlockRows = 1;

  // Rows per step for rows of aPitch pixels and aRowBytes decoded bytes: whole blocks, about
  // kStepBytes of each (libtiff's RGBA pixels take 4 bytes).
  uint32_t StepRows(uint32_t aPitch, uint64_t aRowBytes) const {
    const uint64_t rowBytes = std::max<uint64_t>({uint64_t(aPitch) * 4, aRowBytes, 1});
    const uint32_t rows = uint32_t(std::clamp<uint64_t>(kStepBytes / rowBytes, 1, Height));
    return std::max(BlockRows, rows / BlockRows * BlockRows);
  }
};

void Put16(std::vector<uint8_t>& d, uint32_t v) {
  d.push_back(uint8_t(v));
  d.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& d, uint32_t v) {
  Put16(d, v & 0xFFFF);
  Put16(d, v >> 16);
}

// A subsampled YCbCr strip stores its rows in blocks (the lumas of a block of 2 or 4 rows, then its two
// chroma samples), so libtiff's row of it is a share of a block row, rounded down: rows read one by one
// lose the end of each block row, and libtiff's RGBA image decodes the strip whole. The view reads the
// same strips through a directory of its own (after the end of the data, with a header pointing to it)
// that calls them a grey picture one block row wide, so that each row read is one block row. Only for
// codecs that decompress a stream of bytes whatever the picture's shape; false for the others (and for
// offsets a classic TIFF cannot hold). PackBits is not one: libtiff cuts a run at the end of the row
// it was asked for, and writers end runs at libtiff's rows, not at block rows.
bool BlockRowView(TIFF* aTif, const TTiffSource& aSource, uint64_t aBlockRowBytes, uint32_t aBlockRows,
                  uint32_t aHeight, uint32_t aRowsPerStrip, TTiffSource& aView) {
  uint16_t compression = COMPRESSION_NONE, predictor = 1, fillOrder = FILLORDER_MSB2LSB, bits = 8;
  TIFFGetFieldDefaulted(aTif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_FILLORDER, &fillOrder);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_BITSPERSAMPLE, &bits);
  if (!TIFFGetField(aTif, TIFFTAG_PREDICTOR, &predictor)) predictor = 1;
  switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_LZMA:
    case COMPRESSION_ZSTD: break;
    default: return false;
  }
  // A strip's rows must end on a block for its block rows to be counted apart from the next strip's.
  const uint32_t strips = TIFFNumberOfStrips(aTif);
  if (predictor != 1 || bits != 8 || strips == 0 || (strips > 1 && aRowsPerStrip % aBlockRows != 0)) return false;
  const uint64_t blockRowsPerStrip = (uint64_t(aRowsPerStrip) + aBlockRows - 1) / aBlockRows;
  const uint64_t blockRows = (uint64_t(aHeight) + aBlockRows - 1) / aBlockRows;
  constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
  const uint64_t ifdAt = (aSource.Size + 1) / 2 * 2;
  const uint64_t arraysAt = ifdAt + 2 + 11 * 12 + 4;
  if (aBlockRowBytes > kMax || arraysAt + uint64_t(strips) * 8 > kMax) return false;
  std::vector<uint8_t>& t = aView.Tail;
  t.assign(size_t(ifdAt - aSource.Size), 0);
  auto entry = [&t](uint16_t aTag, uint16_t aType, uint32_t aCount, uint32_t aValue) {
    Put16(t, aTag);
    Put16(t, aType);
    Put32(t, aCount);
    if (aType == TIFF_SHORT && aCount == 1) {
      Put16(t, aValue);
      Put16(t, 0);
    } else {
      Put32(t, aValue);
    }
  };
  // One strip's offset and count sit in their entries; more go in two arrays after the directory.
  const bool arrays = strips > 1;
  Put16(t, 11);
  entry(TIFFTAG_IMAGEWIDTH, TIFF_LONG, 1, uint32_t(aBlockRowBytes));
  entry(TIFFTAG_IMAGELENGTH, TIFF_LONG, 1, uint32_t(blockRows));
  entry(TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 1, 8);
  entry(TIFFTAG_COMPRESSION, TIFF_SHORT, 1, compression);
  entry(TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, PHOTOMETRIC_MINISBLACK);
  entry(TIFFTAG_FILLORDER, TIFF_SHORT, 1, fillOrder);
  std::vector<uint32_t> offsets(strips), counts(strips);
  for (uint32_t i = 0; i < strips; ++i) {
    const uint64_t offset = TIFFGetStrileOffset(aTif, i), count = TIFFGetStrileByteCount(aTif, i);
    if (offset > kMax || count > kMax) return false;
    offsets[i] = uint32_t(offset);
    counts[i] = uint32_t(count);
  }
  entry(TIFFTAG_STRIPOFFSETS, TIFF_LONG, strips, arrays ? uint32_t(arraysAt) : offsets[0]);
  entry(TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, 1);
  entry(TIFFTAG_ROWSPERSTRIP, TIFF_LONG, 1, uint32_t(std::min(blockRowsPerStrip, kMax)));
  entry(TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, strips, arrays ? uint32_t(arraysAt + uint64_t(strips) * 4) : counts[0]);
  entry(TIFFTAG_PLANARCONFIG, TIFF_SHORT, 1, PLANARCONFIG_CONTIG);
  Put32(t, 0);
  if (arrays) {
    for (uint32_t o : offsets) Put32(t, o);
    for (uint32_t c : counts) Put32(t, c);
  }
  aView.Data = aSource.Data;
  aView.File = aSource.File;
  aView.Size = aSource.Size;
  aView.HasHead = true;
  aView.Head = {'I', 'I', 42, 0, uint8_t(ifdAt), uint8_t(ifdAt >> 8), uint8_t(ifdAt >> 16), uint8_t(ifdAt >> 24)};
  return true;
}

// Strips: each is decoded whole when it is small, else a step of rows at a time, through a handle
// per plane so that each plane's strips are read in order and none is decoded again. A large
// subsampled YCbCr strip is read a step of block rows at a time through its block-row view (decoded
// whole when there is none).
void DecodeStrips(TDecode& d) {
  uint32_t rowsPerStrip = d.Height;
  TIFFGetFieldDefaulted(d.Tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, d.Height);
  const size_t planes = d.Planes.size();
  const tmsize_t stripBytes = TIFFStripSize(d.Tif);
  // The decoded bytes of one row of a plane, or of one block of subsampled rows.
  const tmsize_t blockBytes = TIFFVStripSize(d.Tif, d.BlockRows);
  if (stripBytes <= 0 || blockBytes <= 0) BadData();
  bool wholeStrips = uint64_t(stripBytes) * planes <= kWholeStripBytes;
  TTiffSource viewSource;
  std::unique_ptr<TTiffFile> view;
  if (!wholeStrips && d.BlockRows > 1) {
    if (BlockRowView(d.Tif, d.Source, uint64_t(blockBytes), d.BlockRows, d.Height, rowsPerStrip, viewSource)) {
      view = std::make_unique<TTiffFile>(viewSource);
      if (!view->Tif || TIFFScanlineSize64(view->Tif) != uint64_t(blockBytes)) BadData();
    } else {
      wholeStrips = true;
    }
  }
  const uint32_t step = d.StepRows(d.Width, uint64_t(blockBytes) / d.BlockRows * planes);
  std::vector<std::unique_ptr<TTiffFile>> files;
  if (!wholeStrips && planes > 1)
    for (size_t i = 0; i < planes; ++i) {
      files.push_back(std::make_unique<TTiffFile>(d.Source));
      if (!files.back()->Tif) BadData();
    }
  const size_t stepBlocks = (step + d.BlockRows - 1) / d.BlockRows;
  const uint64_t viewRowsPerStrip = (uint64_t(rowsPerStrip) + d.BlockRows - 1) / d.BlockRows;
  const auto buffers = PlaneBuffers(planes, size_t(wholeStrips ? stripBytes : stepBlocks * size_t(blockBytes)));
  std::vector<uint8_t*> at(planes);
  for (uint32_t first = 0; first < d.Height; first += rowsPerStrip) {
    const uint32_t rows = std::min(rowsPerStrip, d.Height - first);
    if (wholeStrips)
      for (size_t i = 0; i < planes; ++i)
        if (TIFFReadEncodedStrip(d.Tif, TIFFComputeStrip(d.Tif, first, d.Planes[i]), buffers[i].get(), stripBytes) < 0)
          BadData();
    for (uint32_t r = 0; r < rows; r += step) {
      const uint32_t n = std::min(step, rows - r);
      for (size_t i = 0; i < planes; ++i) {
        at[i] = buffers[i].get();
        if (wholeStrips) {
          at[i] += size_t(r / d.BlockRows) * size_t(blockBytes);
          continue;
        }
        // Rows of the file, or block rows of the view.
        TIFF* tif = view ? view->Tif : files.empty() ? d.Tif : files[i]->Tif;
        const uint32_t from = view ? uint32_t(first / rowsPerStrip * viewRowsPerStrip + r / d.BlockRows) : first + r;
        const uint32_t count = view ? (n + d.BlockRows - 1) / d.BlockRows : n;
        for (uint32_t k = 0; k < count; ++k)
          if (TIFFReadScanline(tif, at[i] + size_t(k) * size_t(blockBytes), from + k, view ? 0 : d.Planes[i]) < 0)
            BadData();
      }
      d.Converter.Rows(at, size_t(blockBytes), d.Width, 0, first + r, d.Width, n);
    }
  }
}

// Tiles, one at a time (libtiff has no way to decode part of a tile, so a tile's decoded samples are
// held whole; tiles are small in practice), converted a step of rows at a time.
void DecodeTiles(TDecode& d) {
  uint32_t tileWidth = 0, tileHeight = 0;
  TIFFGetField(d.Tif, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(d.Tif, TIFFTAG_TILELENGTH, &tileHeight);
  const tmsize_t tileBytes = TIFFTileSize(d.Tif);
  if (tileWidth == 0 || tileHeight == 0 || tileBytes <= 0) BadData();
  const size_t planes = d.Planes.size();
  const tmsize_t blockBytes = TIFFVTileSize(d.Tif, d.BlockRows);
  if (blockBytes <= 0) BadData();
  // A tile is held whole, so it must fit where a picture would.
  if (uint64_t(tileBytes) * planes > uint64_t(rvpicture::MaxImageBytes()))
    rvpicture::Unsupported(kTiff, "tile too large for memory");
  const uint32_t step = d.StepRows(tileWidth, uint64_t(blockBytes) / d.BlockRows);
  const auto buffers = PlaneBuffers(planes, size_t(tileBytes));
  std::vector<uint8_t*> at(planes);
  for (uint32_t row = 0; row < d.Height; row += tileHeight) {
    const uint32_t rows = std::min(tileHeight, d.Height - row);
    for (uint32_t col = 0; col < d.Width; col += tileWidth) {
      for (size_t i = 0; i < planes; ++i)
        if (TIFFReadTile(d.Tif, buffers[i].get(), col, row, 0, d.Planes[i]) < 0) BadData();
      // The tile's columns past the picture's right edge are skipped.
      const uint32_t count = std::min(tileWidth, d.Width - col);
      for (uint32_t r = 0; r < rows; r += step) {
        for (size_t i = 0; i < planes; ++i) at[i] = buffers[i].get() + size_t(r / d.BlockRows) * size_t(blockBytes);
        d.Converter.Rows(at, size_t(blockBytes), tileWidth, col, row + r, count, std::min(step, rows - r));
      }
    }
  }
}

// ---- The checks before anything is allocated ----

// The best ratio of raw to stored bytes a compression can reach, generously: PackBits turns 2 bytes
// into 128, deflate 1 into 1032, LZW 12 bits into at most 4095 bytes; a fax row takes at least one bit.
uint64_t BestRatio(uint16_t aCompression, uint64_t aRowBytes) {
  switch (aCompression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return std::max<uint64_t>(8 * aRowBytes, 1);
    case COMPRESSION_LZMA:
    case COMPRESSION_ZSTD: return uint64_t(1) << 16;
    default: return 4096;
  }
}

// The strips or tiles the file lists must be able to hold the picture at the compression's best
// ratio; libtiff would otherwise have us allocate the whole picture for a few bytes of data.
void CheckImageData(TIFF* aTif, uint32_t w, uint32_t h, uint64_t aFileSize) {
  uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(aTif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_COMPRESSION, &compression);
  const bool tiled = TIFFIsTiled(aTif);
  uint64_t* counts = nullptr;
  if (!TIFFGetField(aTif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts)
    rvpicture::Corrupt(kTiff, "missing strip byte counts");
  const uint32_t chunks = tiled ? TIFFNumberOfTiles(aTif) : TIFFNumberOfStrips(aTif);
  uint64_t stored = 0;
  for (uint32_t i = 0; i < chunks; ++i) stored += std::min<uint64_t>(counts[i], aFileSize);
  // Only what the file holds can be read, whatever the counts say.
  stored = std::min<uint64_t>(stored, aFileSize);
  const uint64_t rowBytes = (uint64_t(w) * bits * samples + 7) / 8;
  uint64_t raw = rowBytes * h;
  // Subsampled YCbCr stores two chroma samples a block of pixels, not two a pixel; libtiff counts them.
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetFieldDefaulted(aTif, TIFFTAG_PHOTOMETRIC, &photometric);
  if (photometric == PHOTOMETRIC_YCBCR)
    if (const uint64_t ycc = TIFFVStripSize64(aTif, h); ycc > 0) raw = std::min(raw, ycc);
  rvpicture::CheckCompressedSize(kTiff, int64_t(raw), int64_t(stored), int64_t(BestRatio(compression, rowBytes)));
}

// ---- DecodeTiff ----

void DecodeTiffSource(const TTiffSource& aSource, TBitmap& aBmp) {
  uint8_t magic[2] = {0, 0};
  if (aSource.Size >= 8) {
    if (aSource.Data)
      std::memcpy(magic, aSource.Data, 2);
    else if (aSource.File->ReadAt(magic, 2, 0) != 2)
      magic[0] = 0;
  }
  if (!((magic[0] == 'I' && magic[1] == 'I') || (magic[0] == 'M' && magic[1] == 'M')))
    rvpicture::Unsupported(kTiff, "not a TIFF file");
  // Messages would go to stderr; the exception carries the outcome instead.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TTiffFile file(aSource);
  TIFF* tif = file.Tif;
  if (!tif) rvpicture::Corrupt(kTiff, "unreadable header");
  uint32_t w = 0, h = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h))
    rvpicture::Corrupt(kTiff, "missing image size");
  rvpicture::CheckSize(kTiff, w, h);
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  bool alpha = false, premultiplied = false;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra) {
    alpha = extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA;
    premultiplied = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  TExactLayout layout;
  const bool exact = ExactLayoutOf(tif, alpha, premultiplied, layout);
  char message[1024] = "";
  if (!exact && !TIFFRGBAImageOK(tif, message)) rvpicture::Unsupported(kTiff, message);

  CheckImageData(tif, w, h, aSource.Size);
  rvpicture::CheckImageBytes(kTiff, w, h, alpha ? 32 : 24);

  TIFFRGBAImage img{};
  struct TImageEnd {
    TIFFRGBAImage* Image;
    ~TImageEnd() {
      if (Image) TIFFRGBAImageEnd(Image);
    }
  } imageEnd{nullptr};
  if (!exact) {
    if (!TIFFRGBAImageBegin(&img, tif, 1, message)) rvpicture::Unsupported(kTiff, message);
    imageEnd.Image = &img;
    if (!img.put.any) BadData();
  }
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  const int32_t o = rvpicture::ValidOrientation(orientation);
  const bool turned = rvpicture::OrientationSwapsSides(o);
  rvpicture::PrepareBitmap(aBmp, alpha ? pf32bit : pf24bit, int32_t(turned ? h : w), int32_t(turned ? w : h));
  TUprightSink sink(aBmp, o, w, h);
  std::unique_ptr<TConverter> converter;
  std::vector<uint16_t> planes{0};
  if (exact) {
    converter = std::make_unique<TExactConverter>(layout, sink, w);
    if (layout.Separate)
      for (uint16_t p = 1; p < layout.Colours + (layout.Alpha ? 1 : 0); ++p) planes.push_back(p);
  } else {
    auto rgba = std::make_unique<TRgbaConverter>(img, sink, w, alpha);
    if (!img.isContig) planes = rgba->Planes();
    converter = std::move(rgba);
  }
  TDecode d{tif, aSource, *converter, planes, w, h};
  if (!exact && img.photometric == PHOTOMETRIC_YCBCR) {
    uint16_t across = 1, down = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &across, &down);
    d.BlockRows = std::max<uint32_t>(down, 1);
  }
  // Stop at the first bad strip or tile: going on would hand over a picture with holes as a success.
  if (TIFFIsTiled(tif))
    DecodeTiles(d);
  else
    DecodeStrips(d);
}

}  // namespace

void rvpicture::DecodeTiff(const uint8_t* aData, size_t aSize, TBitmap& aBmp) {
  TTiffSource source;
  source.Data = aData;
  source.Size = aData ? aSize : 0;
  DecodeTiffSource(source, aBmp);
}

void TTiffImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::DecodeTiff(static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh);
  FImage = std::move(fresh);
}

void TTiffImage::LoadFromMappedFile(const TFileMapping& aFile) {
  TTiffSource source;
  source.File = &aFile;
  source.Size = aFile.Size();
  auto fresh = std::make_unique<TBitmap>();
  DecodeTiffSource(source, *fresh);
  FImage = std::move(fresh);
}
