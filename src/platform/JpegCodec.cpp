// JPEG through libjpeg(-turbo). Errors leave libjpeg by longjmp, so each setjmp sits in a small
// function whose own locals are trivial; buffers with destructors live in the caller.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "platform/FillMemory.h"
#include "platform/Picture.h"
#include "platform/PictureSupport.h"
#include "platform/SysUtils.h"

namespace {

constexpr const char* kJpeg = "JPEG";

struct TJpegError {
  jpeg_error_mgr Mgr;
  jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = "";
};

void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
  cinfo->err->format_message(cinfo, err->Message);
  longjmp(err->Jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

struct TJpegLayout {
  uint32_t Width = 0, Height = 0;
  int Components = 0;  // 1 grey, 3 BGR, 4 CMYK
  bool AdobeInverted = false;
};

bool ReadJpegHeader(jpeg_decompress_struct* cinfo, TJpegError* err, const uint8_t* aData, size_t aSize,
                    TJpegLayout& aLayout) {
  if (setjmp(err->Jump)) return false;
  jpeg_mem_src(cinfo, aData, static_cast<unsigned long>(aSize));
  jpeg_read_header(cinfo, TRUE);
  aLayout.Width = cinfo->image_width;
  aLayout.Height = cinfo->image_height;
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo->out_color_space = JCS_GRAYSCALE;
      aLayout.Components = 1;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo->out_color_space = JCS_CMYK;
      aLayout.Components = 4;
      aLayout.AdobeInverted = cinfo->saw_Adobe_marker;
      break;
    default:
      cinfo->out_color_space = JCS_EXT_BGR;
      aLayout.Components = 3;
      break;
  }
  return true;
}

bool ReadJpegPixels(jpeg_decompress_struct* cinfo, TJpegError* err, JSAMPROW* aRows, size_t aRowBytes) {
  if (setjmp(err->Jump)) return false;
  jpeg_start_decompress(cinfo);
  if (size_t(cinfo->output_width) * size_t(cinfo->output_components) != aRowBytes) return false;
  while (cinfo->output_scanline < cinfo->output_height) {
    if (jpeg_read_scanlines(cinfo, aRows + cinfo->output_scanline, 1) != 1) return false;
    // A warning means damaged or missing data: stop here rather than decode grey to the end.
    if (err->Mgr.num_warnings > 0) return false;
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

struct TJpegDecompressGuard {
  jpeg_decompress_struct* Info;
  ~TJpegDecompressGuard() { jpeg_destroy_decompress(Info); }
};

}  // namespace

void rvpicture::DecodeJpeg(const uint8_t* aData, size_t aSize, TBitmap& aBmp) {
  if (!aData || aSize < 3 || aData[0] != 0xFF || aData[1] != 0xD8) Unsupported(kJpeg, "not a JPEG file");
  jpeg_decompress_struct cinfo;
  TJpegError err;
  cinfo.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JpegErrorExit;
  err.Mgr.output_message = JpegOutputMessage;
  jpeg_create_decompress(&cinfo);
  TJpegDecompressGuard guard{&cinfo};

  TJpegLayout layout;
  if (!ReadJpegHeader(&cinfo, &err, aData, aSize, layout)) Corrupt(kJpeg, err.Message);
  CheckSize(kJpeg, layout.Width, layout.Height);
  const int32_t w = int32_t(layout.Width), h = int32_t(layout.Height);
  // Grey and colour rows go straight into the bitmap; CMYK needs a pass of its own.
  const size_t rowBytes = size_t(w) * size_t(layout.Components);
  std::vector<uint8_t> cmyk(layout.Components == 4 ? rowBytes * size_t(h) : 0);
  PrepareBitmap(aBmp, layout.Components == 1 ? pf8bit : pf24bit, w, h,
                layout.Components == 1 ? GreyTable() : std::vector<RGBQUAD>{});
  std::vector<JSAMPROW> rows(static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y)
    rows[y] = layout.Components == 4 ? cmyk.data() + size_t(y) * rowBytes : aBmp.ScanLine(y);
  // libjpeg writes the top row first, at the block's high end.
  const TBackgroundFault fault(aBmp.Bits(), size_t(aBmp.RowBytes()) * size_t(h));
  if (!ReadJpegPixels(&cinfo, &err, rows.data(), rowBytes))
    Corrupt(kJpeg, err.Message[0] ? err.Message : err.Mgr.num_warnings > 0 ? "premature end of data" : "bad data");
  // libjpeg fills a cut-off image with grey and warns; we refuse it like the other readers.
  if (err.Mgr.num_warnings > 0) Corrupt(kJpeg, "premature end of data");
  if (layout.Components != 4) return;

  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* s = rows[y];
    uint8_t* d = aBmp.ScanLine(y);
    // Adobe writes CMYK inverted (0 = full ink), so there the stored values are already 255 - ink.
    for (int32_t x = 0; x < w; ++x, s += 4, d += 3) {
      int c = s[0], m = s[1], ye = s[2], k = s[3];
      if (!layout.AdobeInverted) {
        c = 255 - c;
        m = 255 - m;
        ye = 255 - ye;
        k = 255 - k;
      }
      d[0] = uint8_t((ye * k + 127) / 255);
      d[1] = uint8_t((m * k + 127) / 255);
      d[2] = uint8_t((c * k + 127) / 255);
    }
  }
}

namespace {

struct TJpegCompressGuard {
  jpeg_compress_struct* Info;
  unsigned char* Buffer = nullptr;
  ~TJpegCompressGuard() {
    jpeg_destroy_compress(Info);
    std::free(Buffer);
  }
};

bool WriteJpeg(jpeg_compress_struct* cinfo, TJpegError* err, unsigned char** aBuffer, unsigned long* aSize,
               uint32_t w, uint32_t h, int32_t aQuality, JSAMPROW* aRows) {
  if (setjmp(err->Jump)) return false;
  jpeg_mem_dest(cinfo, aBuffer, aSize);
  cinfo->image_width = w;
  cinfo->image_height = h;
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, aQuality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height)
    jpeg_write_scanlines(cinfo, aRows + cinfo->next_scanline, cinfo->image_height - cinfo->next_scanline);
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

std::vector<uint8_t> rvpicture::EncodeJpeg(const TBitmap& aBmp, int32_t aQuality) {
  const int32_t w = aBmp.Width(), h = aBmp.Height();
  if (w <= 0 || h <= 0) throw EInvalidGraphicOperation("Cannot save an empty picture as JPEG");
  if (w > 65500 || h > 65500) throw EInvalidGraphicOperation("Picture too large for JPEG");
  // 24-bit rows are compressed where they lie; other formats are turned into BGR rows first.
  std::vector<uint8_t> pixels;
  std::vector<JSAMPROW> rows(static_cast<size_t>(h));
  if (aBmp.PixelFormat() == pf24bit) {
    for (int32_t y = 0; y < h; ++y) rows[y] = const_cast<uint8_t*>(aBmp.ScanLine(y));
  } else {
    pixels.resize(size_t(w) * size_t(h) * 3);
    ForEachBgrRow(aBmp, [&](int32_t y, const uint8_t* bgr) {
      std::memcpy(pixels.data() + size_t(y) * size_t(w) * 3, bgr, size_t(w) * 3);
    });
    for (int32_t y = 0; y < h; ++y) rows[y] = pixels.data() + size_t(y) * size_t(w) * 3;
  }
  jpeg_compress_struct cinfo;
  TJpegError err;
  cinfo.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JpegErrorExit;
  err.Mgr.output_message = JpegOutputMessage;
  jpeg_create_compress(&cinfo);
  TJpegCompressGuard guard{&cinfo};
  unsigned long size = 0;
  if (!WriteJpeg(&cinfo, &err, &guard.Buffer, &size, uint32_t(w), uint32_t(h), std::clamp(aQuality, 1, 100),
                 rows.data()))
    throw EInvalidGraphicOperation(std::string("Cannot write JPEG: ") + err.Message);
  return std::vector<uint8_t>(guard.Buffer, guard.Buffer + size);
}

void TJPEGImage::LoadFromBuffer(const void* aData, std::size_t aSize) {
  auto fresh = std::make_unique<TBitmap>();
  rvpicture::DecodeJpeg(static_cast<const uint8_t*>(aData), aData ? aSize : 0, *fresh);
  FImage = std::move(fresh);
}

std::vector<uint8_t> TJPEGImage::SaveToBuffer() const { return rvpicture::EncodeJpeg(*FImage, CompressionQuality); }

void TJPEGImage::SaveBitmapToFile(const TBitmap* aBitmap, const std::string& aFileName) {
  if (!aBitmap) return TGraphic::SaveBitmapToFile(aBitmap, aFileName);
  const std::vector<uint8_t> data = rvpicture::EncodeJpeg(*aBitmap, CompressionQuality);
  AtomicWriteFile(aFileName, data.data(), data.size());
}
