// TIFF reading through libtiff, from memory. libtiff turns every photometric interpretation it knows
// into RGBA; we keep the alpha only when the file has an extra alpha sample.
#include <tiffio.h>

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

}  // namespace

void rvpicture::DecodeTiff(const uint8_t* aData, size_t aSize, TBitmap& aBmp) {
  if (!aData || aSize < 8 || !((aData[0] == 'I' && aData[1] == 'I') || (aData[0] == 'M' && aData[1] == 'M')))
    Unsupported(kTiff, "not a TIFF file");
  // Messages would go to stderr; the exception carries the outcome instead.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TTiffSource src{aData, toff_t(aSize), 0};
  TTiffGuard g{TIFFClientOpen("memory", "rm", &src, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                              TiffUnmap)};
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

  std::vector<uint32_t> raster(size_t(w) * size_t(h));
  // Stop at the first bad strip or tile: going on would hand over a picture with holes as a success.
  if (!TIFFReadRGBAImageOriented(g.Tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 1))
    Corrupt(kTiff, "bad image data");

  PrepareBitmap(aBmp, alpha ? pf32bit : pf24bit, int32_t(w), int32_t(h));
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t* s = raster.data() + size_t(y) * w;
    uint8_t* d = aBmp.ScanLine(int32_t(y));
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t p = s[x];
      d[0] = uint8_t(TIFFGetB(p));
      d[1] = uint8_t(TIFFGetG(p));
      d[2] = uint8_t(TIFFGetR(p));
      if (alpha) {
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
}

void TTiffImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::DecodeTiff(static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh);
  FImage = std::move(fresh);
}
