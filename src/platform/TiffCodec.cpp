// TIFF reading through libtiff, from memory or from a file read at offsets. libtiff decompresses the
// strips and tiles; the common kinds (bilevel and grey, min-is-white or min-is-black, RGB and CMYK, all
// of 1, 2, 4, 8 or 16 bits, palettes of 1 to 8 bits, CIE Lab of 8 or 16 bits, with or without alpha,
// planes together or apart, and subsampled YCbCr) are converted here, each sample rounded to the
// nearest 8-bit level of what ImageMagick reads in 16 bits. libtiff's RGBA image, which premultiplies straight alpha
// and back, gets some grey layouts wrong, drops CMYK's alpha, makes Lab's dark greys black and misplaces the 4 x 4
// YCbCr blocks of tiles the picture does not fill, converts only the rest (JPEG, LogLuv, other depths and sample
// formats). We keep the alpha only when the file has an extra alpha sample, and hand it over straight.
//
// The pixels go to the bitmap a few rows at a time whatever the file's layout, and land upright
// whatever its orientation: a large strip is read a few rows at a time (a subsampled YCbCr one a few
// block rows at a time), a tile is held whole.
//
// Sections: where libtiff reads from; pixels into the upright bitmap; the exact conversion; subsampled
// YCbCr; libtiff's RGBA conversion; strips and tiles; the checks before anything is allocated;
// DecodeTiff.
// Tests: tests/platform/PictureTiff*Test.cpp
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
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

// Up to aCount bytes of a source's file from aAt (its own bytes, not a view's); fewer at its end, or where
// the file reads short.
size_t ReadSource(const TTiffSource& aSource, uint64_t aAt, uint8_t* aOut, size_t aCount) {
  if (aAt >= aSource.Size) return 0;
  const size_t n = size_t(std::min<uint64_t>(aCount, aSource.Size - aAt));
  if (aSource.Data) {
    std::memcpy(aOut, aSource.Data + aAt, n);
    return n;
  }
  const int64_t got = aSource.File->ReadAt(aOut, n, aAt);
  return got > 0 ? size_t(got) : 0;
}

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
  enum TKind : uint8_t { ekGrey, ekPalette, ekRgb, ekCmyk, ekLab } Kind = ekGrey;
  uint16_t Bits = 8;
  uint16_t Samples = 1;  // per pixel, extra ones included
  uint16_t Colours = 1;  // 1 for grey and palette, 3 for RGB and Lab, 4 for CMYK; the alpha sample follows
  bool Alpha = false;
  bool Premultiplied = false;
  bool MinIsWhite = false;
  bool Separate = false;
  std::vector<std::array<uint8_t, 3>> Palette;  // red, green, blue of each index
};

// A sample of aBits bits in 8: exact for 1 to 8 bits, and for 16 the nearest level.
template <int Bits>
uint8_t To8(uint32_t v) {
  constexpr uint32_t kMax = (1u << Bits) - 1;
  if constexpr (Bits == 16)
    return uint8_t((v * 255 + 32767) / kMax);
  else
    return uint8_t(v * 255 / kMax);
}

// The palette in 8 bits: ImageMagick and libtiff take a table whose entries all stay under 256 as an old
// 8-bit one; a 16-bit one is rounded as 16-bit samples are (libtiff keeps the high byte, up to 1 off).
std::vector<std::array<uint8_t, 3>> PaletteOf(TIFF* aTif, uint16_t aBits) {
  uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  if (!TIFFGetField(aTif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return {};
  const size_t n = size_t(1) << aBits;
  bool eightBit = true;
  for (size_t i = 0; i < n; ++i) eightBit = eightBit && r[i] < 256 && g[i] < 256 && b[i] < 256;
  std::vector<std::array<uint8_t, 3>> table(n);
  for (size_t i = 0; i < n; ++i) {
    const uint16_t c[3] = {r[i], g[i], b[i]};
    for (int k = 0; k < 3; ++k) table[i][k] = eightBit ? uint8_t(c[k]) : To8<16>(c[k]);
  }
  return table;
}

// The photometric interpretation, as libtiff reads a file without the tag: by the count of colour
// samples (0 when neither 1 nor 3).
uint16_t PhotometricOf(TIFF* aTif) {
  uint16_t photometric = 0, samples = 1, extraCount = 0;
  uint16_t* extra = nullptr;
  if (TIFFGetField(aTif, TIFFTAG_PHOTOMETRIC, &photometric)) return photometric;
  TIFFGetFieldDefaulted(aTif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  const int colours = int(samples) - int(extraCount);
  return colours == 1 ? PHOTOMETRIC_MINISBLACK : colours == 3 ? PHOTOMETRIC_RGB : 0;
}

// The layout when the picture is one of the kinds converted here; false for the rest. CIE Lab is never
// left to libtiff, whose conversion is up to 40 levels off: what cannot be converted here is refused.
bool ExactLayoutOf(TIFF* aTif, bool aAlpha, bool aPremultiplied, TExactLayout& aLayout) {
  uint16_t bits = 1, samples = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG, inkSet = INKSET_CMYK;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(aTif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_INKSET, &inkSet);
  const uint16_t photometric = PhotometricOf(aTif);
  const bool jpeg = compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG;
  if (photometric == PHOTOMETRIC_CIELAB) {
    // Lab's a and b are signed whatever the sample format says.
    if (bits != 8 && bits != 16) rvpicture::Unsupported(kTiff, "CIE Lab of " + std::to_string(bits) + " bits");
    if (jpeg || (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_INT))
      rvpicture::Unsupported(kTiff, "compressed or floating-point CIE Lab");
    if (aAlpha && aPremultiplied) rvpicture::Unsupported(kTiff, "premultiplied CIE Lab");
    format = SAMPLEFORMAT_UINT;
  }
  if (format != SAMPLEFORMAT_UINT || jpeg) return false;
  TExactLayout l;
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK: l.Kind = TExactLayout::ekGrey; break;
    case PHOTOMETRIC_PALETTE: l.Kind = TExactLayout::ekPalette; break;
    case PHOTOMETRIC_RGB: l.Kind = TExactLayout::ekRgb; break;
    case PHOTOMETRIC_SEPARATED:
      if (inkSet != INKSET_CMYK) return false;
      l.Kind = TExactLayout::ekCmyk;
      break;
    case PHOTOMETRIC_CIELAB: l.Kind = TExactLayout::ekLab; break;
    default: return false;
  }
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && !(bits == 16 && l.Kind != TExactLayout::ekPalette))
    return false;
  l.Bits = bits;
  l.Samples = samples;
  l.Colours = l.Kind == TExactLayout::ekCmyk                                   ? 4
              : l.Kind == TExactLayout::ekRgb || l.Kind == TExactLayout::ekLab ? 3
                                                                               : 1;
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

// CMYK as ImageMagick turns it into RGB: each ink in 16 bits, a colour (65535 - ink) (65535 - black) /
// 65535 rounded, then in 8 bits.
template <int Bits>
uint8_t InkTo8(uint32_t aInk, uint32_t aBlack) {
  constexpr uint64_t kMax = (1u << Bits) - 1, kScale = 65535 / kMax;
  const uint64_t product = (65535 - aInk * kScale) * (65535 - aBlack * kScale);
  return To8<16>(uint32_t((2 * product + 65535) / (2 * 65535)));
}

// CIE L*a*b* in sRGB as ImageMagick converts TIFF's Lab, whatever white point the file names: D65
// white, sRGB's matrix and curve, rounded once to 8 bits.
class TLabToSrgb {
 public:
  TLabToSrgb() {
    // Level k starts where the curve reaches k - 1/2.
    for (int k = 1; k < 256; ++k) {
      const double v = (k - 0.5) / 255;
      FStarts[size_t(k - 1)] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
  }

  // L from 0 to 100; bgr gets blue, green, red.
  void Convert(double aL, double aA, double aB, uint8_t* aBgr) const {
    constexpr double kEpsilon = 216.0 / 24389, kKappa = 24389.0 / 27;
    const double fy = (aL + 16) / 116, fx = fy + aA / 500, fz = fy - aB / 200;
    const double x = 0.950456 * (fx * fx * fx > kEpsilon ? fx * fx * fx : (116 * fx - 16) / kKappa);
    const double y = fy * fy * fy > kEpsilon ? fy * fy * fy : aL / kKappa;
    const double z = 1.088754 * (fz * fz * fz > kEpsilon ? fz * fz * fz : (116 * fz - 16) / kKappa);
    aBgr[2] = Level(3.2404542 * x - 1.5371385 * y - 0.4985314 * z);
    aBgr[1] = Level(-0.9692660 * x + 1.8760108 * y + 0.0415560 * z);
    aBgr[0] = Level(0.0556434 * x - 0.2040259 * y + 1.0572252 * z);
  }

 private:
  // The 8-bit level of a linear value: how many levels start at or below it.
  uint8_t Level(double aLinear) const {
    return uint8_t(std::upper_bound(FStarts.begin(), FStarts.end(), aLinear) - FStarts.begin());
  }
  std::array<double, 255> FStarts{};
};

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
    size_t first[5];
    for (int c = 0; c < channels; ++c) first[c] = l.Separate ? 0 : size_t(c);
    const size_t out = l.Alpha ? 4 : 3;
    for (uint32_t r = 0; r < aRows; ++r) {
      const uint8_t* row[5];
      for (int c = 0; c < channels; ++c) row[c] = aPlanes[l.Separate ? size_t(c) : 0] + r * aRowBytes;
      uint8_t* d = FRow.data();
      for (uint32_t i = 0; i < aCount; ++i, d += out) {
        uint32_t v[4];
        for (int c = 0; c < l.Colours; ++c) v[c] = SampleAt<Bits>(row[c], first[c] + i * step);
        const uint32_t a = l.Alpha ? SampleAt<Bits>(row[l.Colours], first[l.Colours] + i * step) : kMax;
        if (l.Premultiplied && a != 0 && a != kMax) {
          // Divided in 16 bits as ImageMagick divides, by the reciprocal of alpha's share, rounded; a
          // transparent pixel keeps what it stores.
          constexpr uint32_t kScale = 65535 / kMax;
          const double reciprocal = 1.0 / (double(a * kScale) * (1.0 / 65535.0));
          for (int c = 0; c < l.Colours; ++c) v[c] = uint32_t(std::min(65535.0, reciprocal * (v[c] * kScale) + 0.5));
          Colour<16>(v, d);
        } else {
          Colour<Bits>(v, d);
        }
        if (l.Alpha) d[3] = To8<Bits>(a);
      }
      FSink.Put(aX, aY + r, aCount, FRow.data());
    }
  }

  // The blue, green and red of a pixel's colour samples of aBits bits.
  template <int Bits>
  void Colour(const uint32_t* v, uint8_t* d) const {
    constexpr uint32_t kMax = (1u << Bits) - 1;
    const TExactLayout& l = FLayout;
    if (l.Kind == TExactLayout::ekPalette) {
      const std::array<uint8_t, 3>& p = l.Palette[v[0]];
      d[0] = p[2];
      d[1] = p[1];
      d[2] = p[0];
    } else if (l.Kind == TExactLayout::ekGrey) {
      d[0] = d[1] = d[2] = To8<Bits>(l.MinIsWhite ? kMax - v[0] : v[0]);
    } else if (l.Kind == TExactLayout::ekCmyk) {
      d[0] = InkTo8<Bits>(v[2], v[3]);
      d[1] = InkTo8<Bits>(v[1], v[3]);
      d[2] = InkTo8<Bits>(v[0], v[3]);
    } else if (l.Kind == TExactLayout::ekLab) {
      // a and b are signed, of 16 bits in 256ths (Lab is of 8 or 16 bits, never premultiplied).
      if constexpr (Bits == 8)
        FLab.Convert(v[0] * (100.0 / 255), int8_t(v[1]), int8_t(v[2]), d);
      else if constexpr (Bits == 16)
        FLab.Convert(v[0] * (100.0 / 65535), int16_t(v[1]) / 256.0, int16_t(v[2]) / 256.0, d);
    } else {
      d[0] = To8<Bits>(v[2]);
      d[1] = To8<Bits>(v[1]);
      d[2] = To8<Bits>(v[0]);
    }
  }

  const TExactLayout& FLayout;
  TUprightSink& FSink;
  std::vector<uint8_t> FRow;
  TLabToSrgb FLab;
};

// ---- Subsampled YCbCr ----

// How YCbCr samples lie: in blocks of Across x Down pixels (their lumas row by row, then one Cb and one
// Cr), or, when not subsampled, in planes apart.
struct TYccLayout {
  uint16_t Across = 1, Down = 1;
  bool Separate = false;
};

// The layout of YCbCr that is not JPEG-compressed (libtiff hands JPEG's as RGB); false for other kinds.
// Kinds libtiff's RGBA routines would not read right are refused.
bool YccLayoutOf(TIFF* aTif, TYccLayout& aLayout) {
  uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG,
           format = SAMPLEFORMAT_UINT;
  TIFFGetFieldDefaulted(aTif, TIFFTAG_COMPRESSION, &compression);
  if (PhotometricOf(aTif) != PHOTOMETRIC_YCBCR || compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG)
    return false;
  TIFFGetFieldDefaulted(aTif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_YCBCRSUBSAMPLING, &aLayout.Across, &aLayout.Down);
  if (bits != 8 || samples != 3 || format != SAMPLEFORMAT_UINT)
    rvpicture::Unsupported(kTiff,
                           "YCbCr of " + std::to_string(samples) + " samples of " + std::to_string(bits) + " bits");
  auto valid = [](uint16_t n) { return n == 1 || n == 2 || n == 4; };
  if (!valid(aLayout.Across) || !valid(aLayout.Down))
    rvpicture::Unsupported(kTiff,
                           "YCbCr subsampled " + std::to_string(aLayout.Across) + " x " + std::to_string(aLayout.Down));
  aLayout.Separate = planar == PLANARCONFIG_SEPARATE;
  // libtiff sizes planes apart as not subsampled.
  if (aLayout.Separate) aLayout.Across = aLayout.Down = 1;
  return true;
}

// Blocks of YCbCr into pixels, each where its block puts it, with libtiff's own arithmetic (the file's
// coefficients and reference black and white), as its RGBA routines have it where they place the blocks
// right.
class TYccConverter : public TConverter {
 public:
  TYccConverter(TIFF* aTif, const TYccLayout& aLayout, TUprightSink& aSink, uint32_t aWidth)
      : FLayout(aLayout), FSink(aSink), FRow(size_t(aWidth) * 3) {
    float* luma = nullptr;
    float* black = nullptr;
    TIFFGetFieldDefaulted(aTif, TIFFTAG_YCBCRCOEFFICIENTS, &luma);
    TIFFGetFieldDefaulted(aTif, TIFFTAG_REFERENCEBLACKWHITE, &black);
    // libtiff divides by green's share and by the ranges; its RGBA routines refuse the same.
    bool valid = luma && black && luma[1] != 0;
    for (int i = 0; valid && i < 3; ++i) valid = std::isfinite(luma[i]) && luma[i] >= 0 && luma[i] <= 1;
    for (int i = 0; valid && i < 6; ++i) valid = std::isfinite(black[i]);
    for (int i = 0; valid && i < 6; i += 2) valid = black[i + 1] != black[i];
    if (!valid) rvpicture::Corrupt(kTiff, "bad YCbCr coefficients or reference black and white");
    // The tables follow the structure, as TIFFYCbCrToRGBInit lays them out.
    constexpr size_t kHead = (sizeof(TIFFYCbCrToRGB) + sizeof(long) - 1) / sizeof(long) * sizeof(long);
    FTables.resize((kHead + 4 * 256 * sizeof(TIFFRGBValue) + 2 * 256 * sizeof(int) + 3 * 256 * sizeof(int32_t) +
                    sizeof(uint64_t) - 1) /
                   sizeof(uint64_t));
    FYcc = reinterpret_cast<TIFFYCbCrToRGB*>(FTables.data());
    if (TIFFYCbCrToRGBInit(FYcc, luma, black) < 0) rvpicture::Corrupt(kTiff, "bad YCbCr coefficients");
  }

  void Rows(const std::vector<uint8_t*>& aPlanes, size_t aRowBytes, uint32_t aPitch, uint32_t aX, uint32_t aY,
            uint32_t aCount, uint32_t aRows) override {
    const uint32_t across = FLayout.Across, down = FLayout.Down, lumas = across * down;
    const size_t blockBytes = lumas + 2;
    // The blocks of a block row must lie in it.
    if ((uint64_t(aPitch) + across - 1) / across * (FLayout.Separate ? 1 : blockBytes) > aRowBytes) BadData();
    for (uint32_t r = 0; r < aRows; ++r) {
      const size_t at = size_t(r / down) * aRowBytes;
      uint8_t* d = FRow.data();
      for (uint32_t i = 0; i < aCount; ++i, d += 3) {
        uint32_t y;
        int32_t cb, cr;
        if (FLayout.Separate) {
          y = aPlanes[0][at + i];
          cb = aPlanes[1][at + i];
          cr = aPlanes[2][at + i];
        } else {
          const uint8_t* block = aPlanes[0] + at + size_t(i / across) * blockBytes;
          y = block[(r % down) * across + i % across];
          cb = block[lumas];
          cr = block[lumas + 1];
        }
        uint32_t red = 0, green = 0, blue = 0;
        TIFFYCbCrtoRGB(FYcc, y, cb, cr, &red, &green, &blue);
        d[0] = uint8_t(blue);
        d[1] = uint8_t(green);
        d[2] = uint8_t(red);
      }
      FSink.Put(aX, aY + r, aCount, FRow.data());
    }
  }

 private:
  TYccLayout FLayout;
  TUprightSink& FSink;
  std::vector<uint8_t> FRow;
  std::vector<uint64_t> FTables;
  TIFFYCbCrToRGB* FYcc = nullptr;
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

// A PackBits strip as one stream of bytes, read from the file a piece at a time. libtiff decodes PackBits
// a row at a time and cuts a run at the row's end, but writers let runs cross rows (and ImageMagick and
// libtiff read such a strip whole), so a strip read a few rows at a time is decoded here.
class TPackBitsStrip {
 public:
  TPackBitsStrip(const TTiffSource& aSource, bool aReverseBits) : FSource(aSource), FReverseBits(aReverseBits) {}

  // The strip of aBytes stored bytes from aOffset, from its start.
  void Start(uint64_t aOffset, uint64_t aBytes) {
    FAt = aOffset;
    FEnd = aOffset + std::min(aBytes, std::numeric_limits<uint64_t>::max() - aOffset);
    FRawAt = FRawEnd = 0;
    FRepeat = FLiteral = 0;
  }

  // The next aCount decoded bytes; bad data when the strip's runs end first.
  void Read(uint8_t* aOut, size_t aCount) {
    while (aCount > 0) {
      if (FRepeat > 0) {
        const size_t n = std::min<size_t>(FRepeat, aCount);
        std::memset(aOut, FValue, n);
        FRepeat -= uint32_t(n);
        aOut += n;
        aCount -= n;
      } else if (FLiteral > 0) {
        if (FRawAt == FRawEnd) Fill();
        const size_t n = std::min({size_t(FLiteral), aCount, FRawEnd - FRawAt});
        std::memcpy(aOut, FRaw.data() + FRawAt, n);
        FRawAt += n;
        FLiteral -= uint32_t(n);
        aOut += n;
        aCount -= n;
      } else {
        // 0 to 127: that many bytes and one more as they are; 129 to 255: the next byte 257 - n times;
        // 128: nothing.
        const uint8_t code = Next();
        if (code < 128)
          FLiteral = code + 1u;
        else if (code > 128) {
          FValue = Next();
          FRepeat = 257u - code;
        }
      }
    }
  }

 private:
  void Fill() {
    constexpr size_t kPiece = size_t(64) << 10;
    FRaw.resize(kPiece);
    const size_t got =
        FAt < FEnd ? ReadSource(FSource, FAt, FRaw.data(), size_t(std::min<uint64_t>(kPiece, FEnd - FAt))) : 0;
    if (got == 0) BadData();
    if (FReverseBits) TIFFReverseBits(FRaw.data(), tmsize_t(got));
    FAt += got;
    FRawAt = 0;
    FRawEnd = got;
  }
  uint8_t Next() {
    if (FRawAt == FRawEnd) Fill();
    return FRaw[FRawAt++];
  }

  const TTiffSource& FSource;
  bool FReverseBits;
  uint64_t FAt = 0, FEnd = 0;
  std::vector<uint8_t> FRaw;
  size_t FRawAt = 0, FRawEnd = 0;
  uint32_t FRepeat = 0, FLiteral = 0;
  uint8_t FValue = 0;
};

// A subsampled YCbCr strip stores its rows in blocks (the lumas of a block of 2 or 4 rows, then its two
// chroma samples), so libtiff's row of it is a share of a block row, rounded down: rows read one by one
// lose the end of each block row, and libtiff's RGBA image decodes the strip whole. The view reads the
// same strips through a directory of its own (after the end of the data, with a header pointing to it)
// that calls them a grey picture one block row wide, so that each row read is one block row. Only for
// codecs that decompress a stream of bytes whatever the picture's shape; false for the others (and for
// offsets a classic TIFF cannot hold). PackBits is not one: libtiff cuts a run at the end of the row
// it was asked for (TPackBitsStrip reads it instead).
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
// whole when there is none); a large PackBits strip is decoded here, a step at a time.
void DecodeStrips(TDecode& d) {
  uint32_t rowsPerStrip = d.Height;
  TIFFGetFieldDefaulted(d.Tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, d.Height);
  uint16_t compression = COMPRESSION_NONE, fillOrder = FILLORDER_MSB2LSB;
  TIFFGetFieldDefaulted(d.Tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(d.Tif, TIFFTAG_FILLORDER, &fillOrder);
  const size_t planes = d.Planes.size();
  const tmsize_t stripBytes = TIFFStripSize(d.Tif);
  // The decoded bytes of one row of a plane, or of one block of subsampled rows.
  const tmsize_t blockBytes = TIFFVStripSize(d.Tif, d.BlockRows);
  if (stripBytes <= 0 || blockBytes <= 0) BadData();
  bool wholeStrips = uint64_t(stripBytes) * planes <= kWholeStripBytes;
  std::vector<TPackBitsStrip> packed;
  if (!wholeStrips && compression == COMPRESSION_PACKBITS)
    for (size_t i = 0; i < planes; ++i) packed.emplace_back(d.Source, fillOrder == FILLORDER_LSB2MSB);
  TTiffSource viewSource;
  std::unique_ptr<TTiffFile> view;
  if (!wholeStrips && packed.empty() && d.BlockRows > 1) {
    if (BlockRowView(d.Tif, d.Source, uint64_t(blockBytes), d.BlockRows, d.Height, rowsPerStrip, viewSource)) {
      view = std::make_unique<TTiffFile>(viewSource);
      if (!view->Tif || TIFFScanlineSize64(view->Tif) != uint64_t(blockBytes)) BadData();
    } else {
      wholeStrips = true;
    }
  }
  const uint32_t step = d.StepRows(d.Width, uint64_t(blockBytes) / d.BlockRows * planes);
  std::vector<std::unique_ptr<TTiffFile>> files;
  if (!wholeStrips && packed.empty() && planes > 1)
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
        if (!packed.empty()) {
          const uint32_t strip = TIFFComputeStrip(d.Tif, first, d.Planes[i]);
          if (r == 0) packed[i].Start(TIFFGetStrileOffset(d.Tif, strip), TIFFGetStrileByteCount(d.Tif, strip));
          packed[i].Read(at[i], size_t((n + d.BlockRows - 1) / d.BlockRows) * size_t(blockBytes));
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

// Fields that cannot go together, refused from the header: libtiff sizes its rows by the samples per
// pixel and bits the header declares, whatever the compression can code, so a fax file declaring 65280
// samples a pixel would cost 100 MB a row before its data failed.
void CheckFields(TIFF* aTif) {
  uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(aTif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(aTif, TIFFTAG_COMPRESSION, &compression);
  switch (compression) {
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
      // Fax codes one bilevel sample a pixel.
      if (samples != 1) rvpicture::Unsupported(kTiff, "fax data of " + std::to_string(samples) + " samples per pixel");
      if (bits != 1) rvpicture::Unsupported(kTiff, "fax data of " + std::to_string(bits) + " bits per sample");
      break;
    default: break;
  }
}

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
  CheckFields(tif);
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  bool alpha = false, premultiplied = false;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra) {
    alpha = extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA;
    premultiplied = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  TExactLayout layout;
  TYccLayout yccLayout;
  const bool exact = ExactLayoutOf(tif, alpha, premultiplied, layout);
  const bool ycc = !exact && YccLayoutOf(tif, yccLayout);
  if (ycc) alpha = false;
  const bool rgba = !exact && !ycc;
  char message[1024] = "";
  if (rgba && !TIFFRGBAImageOK(tif, message)) rvpicture::Unsupported(kTiff, message);

  CheckImageData(tif, w, h, aSource.Size);
  rvpicture::CheckImageBytes(kTiff, w, h, alpha ? 32 : 24);

  TIFFRGBAImage img{};
  struct TImageEnd {
    TIFFRGBAImage* Image;
    ~TImageEnd() {
      if (Image) TIFFRGBAImageEnd(Image);
    }
  } imageEnd{nullptr};
  if (rgba) {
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
  } else if (ycc) {
    converter = std::make_unique<TYccConverter>(tif, yccLayout, sink, w);
    if (yccLayout.Separate) planes = {0, 1, 2};
  } else {
    auto converterRgba = std::make_unique<TRgbaConverter>(img, sink, w, alpha);
    if (!img.isContig) planes = converterRgba->Planes();
    converter = std::move(converterRgba);
  }
  TDecode d{tif, aSource, *converter, planes, w, h};
  if (ycc) d.BlockRows = yccLayout.Down;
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
