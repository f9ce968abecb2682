// PNG through libpng. libpng reports errors by longjmp, so each setjmp sits in a small function whose
// own locals are trivial; everything with a destructor lives in the caller.
// Tests: tests/platform/PictureCodecTest.cpp tests/platform/PictureHostileTest.cpp tests/platform/PictureBombTest.cpp
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/Picture.h"
#include "platform/PictureSupport.h"
#include "platform/SysUtils.h"

namespace {

constexpr const char* kPng = "PNG";

struct TPngSource {
  const uint8_t* Data;
  size_t Size;
  size_t Pos;
};

struct TPngContext {
  char Message[200] = "";
};

void PngError(png_structp png, png_const_charp msg) {
  auto* ctx = static_cast<TPngContext*>(png_get_error_ptr(png));
  std::snprintf(ctx->Message, sizeof ctx->Message, "%s", msg ? msg : "error");
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, size_t count) {
  auto* src = static_cast<TPngSource*>(png_get_io_ptr(png));
  if (count > src->Size - src->Pos) png_error(png, "truncated data");
  std::memcpy(out, src->Data + src->Pos, count);
  src->Pos += count;
}

// What the header says and how the rows are to be delivered.
struct TPngLayout {
  uint32_t Width = 0, Height = 0;
  int Channels = 0;               // 1 (indices or grey), 3 (BGR) or 4 (BGRA)
  uint32_t FileBitsPerPixel = 0;  // as stored, before the transforms
  bool Indexed = false;
  std::vector<RGBQUAD> Table;
};

// Reads the header and sets the transforms. Returns false after a libpng error.
bool ReadPngHeader(png_structp png, png_infop info, TPngLayout& aLayout) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
  aLayout.Width = w;
  aLayout.Height = h;
  aLayout.FileBitsPerPixel = uint32_t(depth) * png_get_channels(png, info);
  // Refuse absurd sizes before libpng allocates its row buffers.
  if (w == 0 || h == 0 || uint64_t(w) * h > uint64_t(TBitmap::MaxPixels)) return true;
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (colorType == PNG_COLOR_TYPE_PALETTE && !trns) {
    png_colorp pal = nullptr;
    int count = 0;
    if (!png_get_PLTE(png, info, &pal, &count) || count < 1) png_error(png, "missing palette");
    aLayout.Table.resize(size_t(count));
    for (int i = 0; i < count; ++i) aLayout.Table[i] = RGBQUAD{pal[i].blue, pal[i].green, pal[i].red, 0};
    if (depth < 8) png_set_packing(png);
    aLayout.Indexed = true;
    aLayout.Channels = 1;
  } else if (colorType == PNG_COLOR_TYPE_GRAY && !trns) {
    if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (depth == 16) png_set_scale_16(png);
    aLayout.Channels = 1;
  } else {
    png_set_expand(png);  // palette to RGB, low grey depths to 8 bits, tRNS to alpha
    if (depth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    aLayout.Channels = (colorType & PNG_COLOR_MASK_ALPHA) || trns ? 4 : 3;
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(w) * size_t(aLayout.Channels)) png_error(png, "unexpected row layout");
  return true;
}

bool ReadPngRows(png_structp png, png_infop /*info*/, png_bytepp aRows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, aRows);
  // Up to IEND: a file cut anywhere is refused.
  png_read_end(png, nullptr);
  return true;
}

// Walks the chunks up to IEND and adds up the IDAT lengths. False when a chunk says it is longer
// than what the file still holds: libpng would allocate that length before finding the file short.
bool WalkChunks(const uint8_t* aData, size_t aSize, uint64_t& aIdatBytes) {
  aIdatBytes = 0;
  for (size_t at = 8; at + 8 <= aSize;) {
    const uint32_t len =
        uint32_t(aData[at]) << 24 | uint32_t(aData[at + 1]) << 16 | uint32_t(aData[at + 2]) << 8 | aData[at + 3];
    if (len > aSize - at - 8) return false;
    if (std::memcmp(aData + at + 4, "IDAT", 4) == 0) aIdatBytes += len;
    if (std::memcmp(aData + at + 4, "IEND", 4) == 0) break;
    at += 12 + size_t(len);
  }
  return true;
}

// The compressed image data cannot hold the pixels the header promises: deflate gives at most 1032
// bytes for each byte it reads, so a small file claiming a huge image is refused before the image
// is allocated.
bool IdatTooShort(uint64_t aIdatBytes, const TPngLayout& aLayout) {
  const uint64_t rawBytes = (uint64_t(aLayout.Width) * aLayout.FileBitsPerPixel + 7) / 8 * aLayout.Height;
  return aIdatBytes * 1032 + 64 < rawBytes;
}

struct TPngReadGuard {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  ~TPngReadGuard() { png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr); }
};

}  // namespace

void rvpicture::DecodePng(const uint8_t* aData, size_t aSize, TBitmap& aBmp, std::vector<uint8_t>& aAlpha) {
  if (!aData || aSize < 8 || png_sig_cmp(aData, 0, 8) != 0) Unsupported(kPng, "not a PNG file");
  uint64_t idatBytes = 0;
  if (!WalkChunks(aData, aSize, idatBytes)) Corrupt(kPng, "a chunk runs past the end of the file");
  TPngContext ctx;
  TPngSource src{aData, aSize, 0};
  TPngReadGuard g;
  g.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
  if (!g.Png) throw EInvalidGraphic("Out of memory reading a PNG file");
  g.Info = png_create_info_struct(g.Png);
  if (!g.Info) throw EInvalidGraphic("Out of memory reading a PNG file");
  png_set_read_fn(g.Png, &src, PngRead);

  TPngLayout layout;
  if (!ReadPngHeader(g.Png, g.Info, layout)) Corrupt(kPng, ctx.Message);
  CheckSize(kPng, layout.Width, layout.Height);
  if (layout.Channels == 0) Corrupt(kPng, "bad header");
  if (IdatTooShort(idatBytes, layout)) Corrupt(kPng, "image data too short for the size");
  const int32_t w = int32_t(layout.Width), h = int32_t(layout.Height);

  std::vector<png_bytep> rows(static_cast<size_t>(h));
  aAlpha.clear();
  if (layout.Channels != 4) {
    // Grey, indexed and BGR rows have the bitmap's own layout: libpng writes them in place.
    if (layout.Channels == 1)
      PrepareBitmap(aBmp, pf8bit, w, h, layout.Indexed ? layout.Table : GreyTable());
    else
      PrepareBitmap(aBmp, pf24bit, w, h);
    for (int32_t y = 0; y < h; ++y) rows[y] = aBmp.ScanLine(y);
    if (!ReadPngRows(g.Png, g.Info, rows.data())) Corrupt(kPng, ctx.Message);
    return;
  }
  // BGRA rows are split into the bitmap and the alpha plane.
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(layout.Channels));
  for (int32_t y = 0; y < h; ++y) rows[y] = pixels.data() + size_t(y) * size_t(w) * layout.Channels;
  if (!ReadPngRows(g.Png, g.Info, rows.data())) Corrupt(kPng, ctx.Message);
  PrepareBitmap(aBmp, pf24bit, w, h);
  aAlpha.resize(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = rows[y];
    uint8_t* d = aBmp.ScanLine(y);
    uint8_t* a = aAlpha.data() + size_t(y) * w;
    for (int32_t x = 0; x < w; ++x, s += 4, d += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      a[x] = s[3];
    }
  }
}

namespace {

void PngWrite(png_structp png, png_bytep data, size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

void PngFlush(png_structp) {}

struct TPngWriteGuard {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  ~TPngWriteGuard() { png_destroy_write_struct(&Png, Info ? &Info : nullptr); }
};

bool WritePng(png_structp png, png_infop info, uint32_t w, uint32_t h, bool aAlpha, png_bytepp aRows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, w, h, 8, aAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  png_write_image(png, aRows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<uint8_t> rvpicture::EncodePng(const TBitmap& aBmp, const std::vector<uint8_t>& aAlpha) {
  const int32_t w = aBmp.Width(), h = aBmp.Height();
  if (w <= 0 || h <= 0) throw EInvalidGraphicOperation("Cannot save an empty picture as PNG");
  const bool alpha = !aAlpha.empty();
  if (alpha && aAlpha.size() != size_t(w) * size_t(h)) throw EInvalidGraphicOperation("PNG alpha size mismatch");
  const size_t channels = alpha ? 4 : 3;
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  // Opaque 24-bit rows are compressed where they lie; others are laid out in one block first.
  const bool inPlace = !alpha && aBmp.PixelFormat() == pf24bit;
  std::vector<uint8_t> pixels(inPlace ? 0 : size_t(w) * size_t(h) * channels);
  if (inPlace) {
    for (int32_t y = 0; y < h; ++y) rows[y] = const_cast<uint8_t*>(aBmp.ScanLine(y));
  } else {
    ForEachBgrRow(aBmp, [&](int32_t y, const uint8_t* bgr) {
      uint8_t* d = pixels.data() + size_t(y) * size_t(w) * channels;
      if (!alpha) {
        std::memcpy(d, bgr, size_t(w) * 3);
        return;
      }
      const uint8_t* a = aAlpha.data() + size_t(y) * w;
      for (int32_t x = 0; x < w; ++x, d += 4, bgr += 3) {
        d[0] = bgr[0];
        d[1] = bgr[1];
        d[2] = bgr[2];
        d[3] = a[x];
      }
    });
    for (int32_t y = 0; y < h; ++y) rows[y] = pixels.data() + size_t(y) * size_t(w) * channels;
  }

  TPngContext ctx;
  std::vector<uint8_t> out;
  TPngWriteGuard g;
  g.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
  if (!g.Png) throw EInvalidGraphicOperation("Out of memory writing a PNG file");
  g.Info = png_create_info_struct(g.Png);
  if (!g.Info) throw EInvalidGraphicOperation("Out of memory writing a PNG file");
  png_set_write_fn(g.Png, &out, PngWrite, PngFlush);
  if (!WritePng(g.Png, g.Info, uint32_t(w), uint32_t(h), alpha, rows.data()))
    throw EInvalidGraphicOperation(std::string("Cannot write PNG: ") + ctx.Message);
  return out;
}

// ---- TPngImage ----

void TPngImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  auto fresh = std::make_unique<TBitmap>();
  std::vector<uint8_t> alpha;
  rvpicture::DecodePng(static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh, alpha);
  FImage = std::move(fresh);
  FAlpha = std::move(alpha);
}

std::vector<uint8_t> TPngImage::SaveToBuffer() const { return rvpicture::EncodePng(*FImage, FAlpha); }

void TPngImage::SaveBitmapToFile(const TBitmap* aBitmap, const std::string& aFileName) {
  if (!aBitmap) return TGraphic::SaveBitmapToFile(aBitmap, aFileName);
  // What Assign and SaveToFile would write: the bitmap's colours as opaque 24-bit BGR.
  const std::vector<uint8_t> data = rvpicture::EncodePng(*aBitmap, {});
  AtomicWriteFile(aFileName, data.data(), data.size());
}

void TPngImage::Assign(const TBitmap* aBitmap) {
  FAlpha.clear();
  FImage->Assign(aBitmap);
  if (aBitmap && FImage->PixelFormat() != pf24bit) FImage->SetPixelFormat(pf24bit);
}

void TPngImage::ReleaseTo(TBitmap* aBitmap) {
  if (!aBitmap) return;
  if (FAlpha.empty()) {
    aBitmap->TakeFrom(*FImage);
    return;
  }
  AssignTo(aBitmap);
  FImage->FreeImage();
  FAlpha.clear();
}

void TPngImage::AssignTo(TBitmap* aBitmap) const {
  if (!aBitmap) return;
  if (FAlpha.empty()) {
    aBitmap->Assign(FImage.get());
    return;
  }
  const int32_t w = FImage->Width(), h = FImage->Height();
  TBitmap out;
  rvpicture::PrepareBitmap(out, pf32bit, w, h);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = FImage->ScanLine(y);
    const uint8_t* a = FAlpha.data() + size_t(y) * w;
    uint8_t* d = out.ScanLine(y);
    for (int32_t x = 0; x < w; ++x, s += 3, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = a[x];
    }
  }
  aBitmap->TakeFrom(out);
}

void TPngImage::CreateBlank(uint32_t aColorType, uint32_t aBitDepth, int32_t aWidth, int32_t aHeight) {
  if ((aColorType != PNG_COLOR_TYPE_RGB && aColorType != PNG_COLOR_TYPE_RGB_ALPHA) || aBitDepth != 8)
    throw EInvalidGraphicOperation("Unsupported PNG colour type or bit depth for a blank picture");
  rvpicture::CheckSize(kPng, aWidth, aHeight);
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::PrepareBitmap(*fresh, pf24bit, aWidth, aHeight);
  FImage = std::move(fresh);
  FAlpha.clear();
  if (aColorType == PNG_COLOR_TYPE_RGB_ALPHA) FAlpha.assign(size_t(aWidth) * size_t(aHeight), 255);
}

void TPngImage::CreateAlpha() {
  if (!FAlpha.empty() || Empty()) return;
  if (FImage->PixelFormat() != pf24bit) FImage->SetPixelFormat(pf24bit);
  FAlpha.assign(size_t(Width()) * size_t(Height()), 255);
}

uint8_t* TPngImage::AlphaScanline(int32_t y) {
  if (FAlpha.empty() || y < 0 || y >= Height()) return nullptr;
  return FAlpha.data() + size_t(y) * size_t(Width());
}
