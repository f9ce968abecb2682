// TIFF reading through libtiff, from memory. libtiff turns every photometric interpretation it knows
// into RGBA; we keep the alpha only when the file has an extra alpha sample.
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "platform/Picture.h"
#include "platform/PictureSupport.h"

namespace {

constexpr const char* kTiff = "TIFF";

struct TTiffSource {
  const uint8_t* Data;
  toff_t Size;
  toff_t Pos;
};

tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t size) {
  auto* s = static_cast<TTiffSource*>(h);
  if (size <= 0 || s->Pos >= s->Size) return 0;
  const toff_t n = std::min<toff_t>(toff_t(size), s->Size - s->Pos);
  std::memcpy(buf, s->Data + s->Pos, size_t(n));
  s->Pos += n;
  return tsize_t(n);
}

tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }

toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<TTiffSource*>(h);
  uint64_t base = whence == SEEK_CUR ? s->Pos : whence == SEEK_END ? s->Size : 0;
  // Offsets are unsigned: a negative relative seek arrives wrapped around and wraps back here.
  const uint64_t pos = base + off;
  if (pos > s->Size) return toff_t(-1);
  s->Pos = pos;
  return pos;
}

int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TTiffSource*>(h)->Size; }
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

struct TTiffGuard {
  TIFF* Tif;
  ~TTiffGuard() {
    if (Tif) TIFFClose(Tif);
  }
};

// libtiff's RGBA pixels as the bitmap's blue, green, red (and alpha) bytes.
void CopyRow(const uint32_t* s, uint32_t w, bool aAlpha, uint8_t* d) {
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
void CheckImageData(TIFF* aTif, uint32_t w, uint32_t h, size_t aFileSize) {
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
  const uint64_t raw = rowBytes * h;
  rvpicture::CheckCompressedSize(kTiff, int64_t(raw), int64_t(stored), int64_t(BestRatio(compression, rowBytes)));
}
}  // namespace

void rvpicture::DecodeTiff(const uint8_t* aData, size_t aSize, TBitmap& aBmp) {
  if (!aData || aSize < 8 || !((aData[0] == 'I' && aData[1] == 'I') || (aData[0] == 'M' && aData[1] == 'M')))
    Unsupported(kTiff, "not a TIFF file");
  // Messages would go to stderr; the exception carries the outcome instead.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TTiffSource src{aData, toff_t(aSize), 0};
  TTiffGuard g{
      TIFFClientOpen("memory", "rm", &src, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap)};
  if (!g.Tif) Corrupt(kTiff, "unreadable header");
  uint32_t w = 0, h = 0;
  if (!TIFFGetField(g.Tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(g.Tif, TIFFTAG_IMAGELENGTH, &h))
    Corrupt(kTiff, "missing image size");
  CheckSize(kTiff, w, h);
  char message[1024] = "";
  if (!TIFFRGBAImageOK(g.Tif, message)) Unsupported(kTiff, message);
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  bool alpha = false;
  if (TIFFGetField(g.Tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount > 0 && extra)
    alpha = extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA;

  CheckImageData(g.Tif, w, h, aSize);
  CheckImageBytes(kTiff, w, h, alpha ? 32 : 24);

  TIFFRGBAImage img;
  if (!TIFFRGBAImageBegin(&img, g.Tif, 1, message)) Unsupported(kTiff, message);
  struct TImageEnd {
    TIFFRGBAImage* Image;
    ~TImageEnd() { TIFFRGBAImageEnd(Image); }
  } imageEnd{&img};
  // Bands of whole strips or tile rows (a band starting inside one would decode it again), in the
  // file's own order (top-down or bottom-up), keep the RGBA buffer small; other orientations turn the
  // picture and are read whole.
  const bool bottomUp = img.orientation == ORIENTATION_BOTLEFT;
  const bool banded = bottomUp || img.orientation == ORIENTATION_TOPLEFT;
  uint32_t chunkRows = h;
  if (TIFFIsTiled(g.Tif))
    TIFFGetField(g.Tif, TIFFTAG_TILELENGTH, &chunkRows);
  else
    TIFFGetFieldDefaulted(g.Tif, TIFFTAG_ROWSPERSTRIP, &chunkRows);
  chunkRows = std::clamp<uint32_t>(chunkRows, 1, h);
  const uint32_t band =
      banded ? std::min<uint64_t>(h, uint64_t(std::max<uint32_t>((uint32_t(1) << 20) / w / chunkRows, 1)) * chunkRows)
             : h;
  img.req_orientation = banded ? img.orientation : ORIENTATION_TOPLEFT;
  std::vector<uint32_t> raster(size_t(w) * band);
  PrepareBitmap(aBmp, alpha ? pf32bit : pf24bit, int32_t(w), int32_t(h));
  for (uint32_t first = 0; first < h; first += band) {
    const uint32_t rows = std::min(band, h - first);
    img.row_offset = int(first);
    img.col_offset = 0;
    // Stop at the first bad strip or tile: going on would hand over a picture with holes as a success.
    if (!TIFFRGBAImageGet(&img, raster.data(), w, rows)) Corrupt(kTiff, "bad image data");
    for (uint32_t i = 0; i < rows; ++i) {
      const uint32_t* s = raster.data() + size_t(i) * w;
      const uint32_t y = bottomUp ? h - 1 - (first + i) : first + i;
      CopyRow(s, w, alpha, aBmp.ScanLine(int32_t(y)));
    }
  }
}

void TTiffImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::DecodeTiff(static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh);
  FImage = std::move(fresh);
}
