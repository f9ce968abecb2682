// TIFF reading through libtiff, from memory. libtiff's RGBA image turns every photometric
// interpretation it knows into RGBA; we keep the alpha only when the file has an extra alpha sample.
// The pixels go to the bitmap a few rows at a time whatever the file's layout: libtiff's own
// TIFFRGBAImageGet needs an RGBA buffer for the whole picture (or decodes a strip again for each band
// of it), so we read the strips and tiles here and call the image's conversion on small steps.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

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

// A libtiff handle over the data with its own read position.
struct TTiffFile {
  TTiffSource Source;
  TTiffGuard Guard{nullptr};
  TTiffFile(const uint8_t* aData, size_t aSize) : Source{aData, toff_t(aSize), 0} {
    Guard.Tif =
        TIFFClientOpen("memory", "rm", &Source, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
  }
};

// libtiff's RGBA pixels as the bitmap's blue, green, red (and alpha) bytes, in reverse order when
// aMirror is set.
void CopyRow(const uint32_t* s, uint32_t w, bool aAlpha, bool aMirror, uint8_t* d) {
  for (uint32_t x = 0; x < w; ++x) {
    const uint32_t p = s[aMirror ? w - 1 - x : x];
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

// Decoded or RGBA bytes handled in one step, and the largest strip decoded whole: a larger strip is
// read a few rows at a time.
constexpr size_t kStepBytes = size_t(1) << 20;
constexpr uint64_t kWholeStripBytes = uint64_t(4) << 20;

[[noreturn]] void BadData() { rvpicture::Corrupt(kTiff, "bad image data"); }

// Room for decoded samples, one block per plane, left unwritten until libtiff decodes into it: a file
// that lies about its data fails before its pages are touched.
std::vector<std::unique_ptr<uint8_t[]>> PlaneBuffers(size_t aPlanes, size_t aBytes) {
  std::vector<std::unique_ptr<uint8_t[]>> buffers(aPlanes);
  for (auto& b : buffers) b.reset(new uint8_t[aBytes]);
  return buffers;
}

// Puts RGBA rows into the bitmap where the file's orientation says. The flips are libtiff's for a
// top-left picture (it does not turn the transposed orientations either).
class TRgbaSink {
 public:
  TRgbaSink(TBitmap& aBmp, uint32_t aWidth, uint32_t aHeight, bool aAlpha, uint16_t aOrientation)
      : FBmp(aBmp), FWidth(aWidth), FHeight(aHeight), FAlpha(aAlpha) {
    // Vertical flip 1, horizontal 2, for orientations 1 to 8; the transposed ones are read as the
    // first four.
    static constexpr uint8_t kFlips[8] = {0, 2, 3, 1, 0, 2, 3, 1};
    const uint8_t flips = aOrientation >= 1 && aOrientation <= 8 ? kFlips[aOrientation - 1] : 0;
    FFlipV = flips & 1;
    FFlipH = flips & 2;
  }
  // aRows rows of aCount pixels, one after the other, for the stored columns aX.. of rows aY...
  void Put(const uint32_t* aRgba, uint32_t aX, uint32_t aY, uint32_t aCount, uint32_t aRows) {
    const size_t x = FFlipH ? FWidth - aX - aCount : aX;
    for (uint32_t i = 0; i < aRows; ++i, aRgba += aCount) {
      const uint32_t y = FFlipV ? FHeight - 1 - (aY + i) : aY + i;
      CopyRow(aRgba, aCount, FAlpha, FFlipH, FBmp.ScanLine(int32_t(y)) + x * (FAlpha ? 4 : 3));
    }
  }

 private:
  TBitmap& FBmp;
  uint32_t FWidth, FHeight;
  bool FAlpha, FFlipV = false, FFlipH = false;
};

// What the decoders share: the image set up by TIFFRGBAImageBegin and the rows of one step.
struct TDecode {
  TIFF* Tif;
  TIFFRGBAImage& Image;
  TRgbaSink& Sink;
  uint32_t Width, Height;
  // Rows in a block of the YCbCr subsampling when libtiff hands the samples as stored, else 1.
  uint32_t BlockRows = 1;

  // The planes to read for a separated image, as libtiff's own reader picks them: grey or palette,
  // or three colours, then the alpha (CMYK's black counts as one).
  std::vector<uint16_t> Planes() const {
    const uint16_t colours = Image.photometric == PHOTOMETRIC_MINISWHITE ||
                                     Image.photometric == PHOTOMETRIC_MINISBLACK ||
                                     Image.photometric == PHOTOMETRIC_PALETTE
                                 ? 1
                                 : 3;
    std::vector<uint16_t> planes{0};
    if (colours > 1) planes.insert(planes.end(), {1, 2});
    if (Image.alpha) planes.push_back(colours);
    return planes;
  }
  // Rows per step for rows of aPitch pixels and aRowBytes decoded bytes: whole blocks, about
  // kStepBytes of each.
  uint32_t StepRows(uint32_t aPitch, uint64_t aRowBytes) const {
    const uint64_t rowBytes = std::max<uint64_t>({uint64_t(aPitch) * 4, aRowBytes, 1});
    const uint32_t rows = uint32_t(std::clamp<uint64_t>(kStepBytes / rowBytes, 1, Height));
    return std::max(BlockRows, rows / BlockRows * BlockRows);
  }
  // Converts aRows rows of aCount pixels from the decoded samples (one pointer per plane for a
  // separated image) and hands them to the sink.
  void Convert(std::vector<uint32_t>& aRgba, const std::vector<uint8_t*>& aPlanes, uint32_t aX, uint32_t aY,
               uint32_t aCount, uint32_t aRows, int32_t aFromSkew) {
    aRgba.resize(size_t(aCount) * aRows);
    if (Image.isContig) {
      Image.put.contig(&Image, aRgba.data(), aX, 0, aCount, aRows, aFromSkew, 0, aPlanes[0]);
    } else {
      uint8_t* p0 = aPlanes[0];
      uint8_t* p1 = aPlanes.size() > 2 ? aPlanes[1] : p0;
      uint8_t* p2 = aPlanes.size() > 2 ? aPlanes[2] : p0;
      uint8_t* pa = Image.alpha ? aPlanes.back() : nullptr;
      Image.put.separate(&Image, aRgba.data(), aX, 0, aCount, aRows, aFromSkew, 0, p0, p1, p2, pa);
    }
    Sink.Put(aRgba.data(), aX, aY, aCount, aRows);
  }
};

// Strips: each is decoded whole when it is small, else a step of rows at a time, through a handle
// per plane so that each plane's strips are read in order and none is decoded again. Subsampled
// YCbCr is always decoded a strip at a time: libtiff's row of it is a block's share of a row,
// rounded down, so rows read one by one would lose the end of each block.
void DecodeStrips(TDecode& d, const uint8_t* aData, size_t aSize) {
  uint32_t rowsPerStrip = d.Height;
  TIFFGetFieldDefaulted(d.Tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, d.Height);
  const std::vector<uint16_t> planes = d.Image.isContig ? std::vector<uint16_t>{0} : d.Planes();
  const tmsize_t stripBytes = TIFFStripSize(d.Tif);
  // The decoded bytes of one row of a plane, or of one block of subsampled rows.
  const tmsize_t blockBytes = TIFFVStripSize(d.Tif, d.BlockRows);
  if (stripBytes <= 0 || blockBytes <= 0) BadData();
  const bool wholeStrips = uint64_t(stripBytes) * planes.size() <= kWholeStripBytes || d.BlockRows > 1;
  const uint32_t step = d.StepRows(d.Width, uint64_t(blockBytes) / d.BlockRows * planes.size());
  std::vector<std::unique_ptr<TTiffFile>> files;
  if (!wholeStrips && planes.size() > 1)
    for (size_t i = 0; i < planes.size(); ++i) {
      files.push_back(std::make_unique<TTiffFile>(aData, aSize));
      if (!files.back()->Guard.Tif) BadData();
    }
  const auto buffers = PlaneBuffers(planes.size(), size_t(wholeStrips ? stripBytes : step * blockBytes));
  std::vector<uint8_t*> at(planes.size());
  std::vector<uint32_t> rgba;
  for (uint32_t first = 0; first < d.Height; first += rowsPerStrip) {
    const uint32_t rows = std::min(rowsPerStrip, d.Height - first);
    if (wholeStrips)
      for (size_t i = 0; i < planes.size(); ++i)
        if (TIFFReadEncodedStrip(d.Tif, TIFFComputeStrip(d.Tif, first, planes[i]), buffers[i].get(), stripBytes) < 0)
          BadData();
    for (uint32_t r = 0; r < rows; r += step) {
      const uint32_t n = std::min(step, rows - r);
      for (size_t i = 0; i < planes.size(); ++i) {
        at[i] = buffers[i].get();
        if (wholeStrips) {
          at[i] += size_t(r / d.BlockRows) * size_t(blockBytes);
          continue;
        }
        TIFF* tif = files.empty() ? d.Tif : files[i]->Guard.Tif;
        for (uint32_t k = 0; k < n; ++k)
          if (TIFFReadScanline(tif, at[i] + size_t(k) * size_t(blockBytes), first + r + k, planes[i]) < 0) BadData();
      }
      d.Convert(rgba, at, 0, first + r, d.Width, n, 0);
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
  const std::vector<uint16_t> planes = d.Image.isContig ? std::vector<uint16_t>{0} : d.Planes();
  const tmsize_t blockBytes = TIFFVTileSize(d.Tif, d.BlockRows);
  if (blockBytes <= 0) BadData();
  // A tile is held whole, so it must fit where a picture would.
  if (uint64_t(tileBytes) * planes.size() > uint64_t(rvpicture::MaxImageBytes()))
    rvpicture::Unsupported(kTiff, "tile too large for memory");
  const uint32_t step = d.StepRows(tileWidth, uint64_t(blockBytes) / d.BlockRows);
  const auto buffers = PlaneBuffers(planes.size(), size_t(tileBytes));
  std::vector<uint8_t*> at(planes.size());
  std::vector<uint32_t> rgba;
  for (uint32_t row = 0; row < d.Height; row += tileHeight) {
    const uint32_t rows = std::min(tileHeight, d.Height - row);
    for (uint32_t col = 0; col < d.Width; col += tileWidth) {
      for (size_t i = 0; i < planes.size(); ++i)
        if (TIFFReadTile(d.Tif, buffers[i].get(), col, row, 0, planes[i]) < 0) BadData();
      // The tile's columns past the picture's right edge are skipped.
      const uint32_t count = std::min(tileWidth, d.Width - col);
      for (uint32_t r = 0; r < rows; r += step) {
        for (size_t i = 0; i < planes.size(); ++i)
          at[i] = buffers[i].get() + size_t(r / d.BlockRows) * size_t(blockBytes);
        d.Convert(rgba, at, col, row + r, count, std::min(step, rows - r), int32_t(tileWidth - count));
      }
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
  uint64_t raw = rowBytes * h;
  // Subsampled YCbCr stores two chroma samples a block of pixels, not two a pixel; libtiff counts them.
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetFieldDefaulted(aTif, TIFFTAG_PHOTOMETRIC, &photometric);
  if (photometric == PHOTOMETRIC_YCBCR)
    if (const uint64_t ycc = TIFFVStripSize64(aTif, h); ycc > 0) raw = std::min(raw, ycc);
  rvpicture::CheckCompressedSize(kTiff, int64_t(raw), int64_t(stored), int64_t(BestRatio(compression, rowBytes)));
}
}  // namespace

void rvpicture::DecodeTiff(const uint8_t* aData, size_t aSize, TBitmap& aBmp) {
  if (!aData || aSize < 8 || !((aData[0] == 'I' && aData[1] == 'I') || (aData[0] == 'M' && aData[1] == 'M')))
    Unsupported(kTiff, "not a TIFF file");
  // Messages would go to stderr; the exception carries the outcome instead.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TTiffFile file(aData, aSize);
  TTiffGuard& g = file.Guard;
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
  if (!img.put.any) BadData();
  PrepareBitmap(aBmp, alpha ? pf32bit : pf24bit, int32_t(w), int32_t(h));
  TRgbaSink sink(aBmp, w, h, alpha, img.orientation);
  TDecode d{g.Tif, img, sink, w, h};
  if (img.photometric == PHOTOMETRIC_YCBCR) {
    uint16_t across = 1, down = 1;
    TIFFGetFieldDefaulted(g.Tif, TIFFTAG_YCBCRSUBSAMPLING, &across, &down);
    d.BlockRows = std::max<uint32_t>(down, 1);
  }
  // Stop at the first bad strip or tile: going on would hand over a picture with holes as a success.
  if (TIFFIsTiled(g.Tif))
    DecodeTiles(d);
  else
    DecodeStrips(d, aData, aSize);
}

void TTiffImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::DecodeTiff(static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh);
  FImage = std::move(fresh);
}
