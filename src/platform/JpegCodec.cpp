// JPEG through libjpeg(-turbo). Errors leave libjpeg by longjmp, so each setjmp sits in a small
// function whose own locals are trivial; buffers with destructors live in the caller.
// Tests: tests/platform/PictureCodecTest.cpp tests/platform/PictureExifTest.cpp tests/platform/JpegBandsTest.cpp
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/FillMemory.h"
#include "platform/Parallel.h"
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
  // libjpeg keeps the APP1 segments (EXIF) for us, each at most a segment's 64 KB.
  jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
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

bool StartJpeg(jpeg_decompress_struct* cinfo, TJpegError* err, size_t aRowBytes) {
  if (setjmp(err->Jump)) return false;
  jpeg_start_decompress(cinfo);
  return size_t(cinfo->output_width) * size_t(cinfo->output_components) == aRowBytes;
}

// The next aCount rows of the picture into aRows.
bool ReadJpegRows(jpeg_decompress_struct* cinfo, TJpegError* err, JSAMPROW* aRows, uint32_t aCount) {
  if (setjmp(err->Jump)) return false;
  for (uint32_t k = 0; k < aCount; ++k) {
    if (jpeg_read_scanlines(cinfo, aRows + k, 1) != 1) return false;
    // A warning means damaged or missing data: stop here rather than decode grey to the end.
    if (err->Mgr.num_warnings > 0) return false;
  }
  return true;
}

bool FinishJpeg(jpeg_decompress_struct* cinfo, TJpegError* err) {
  if (setjmp(err->Jump)) return false;
  jpeg_finish_decompress(cinfo);
  return true;
}

// The orientation of the first EXIF block; a JPEG has at most one.
int32_t JpegOrientation(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
      return rvpicture::ExifOrientation(m->data, m->data_length);
  return 1;
}

// A row of CMYK as BGR. Adobe writes CMYK inverted (0 = full ink), so there the stored values are
// already 255 - ink.
void CmykToBgr(const uint8_t* aCmyk, int32_t aWidth, bool aAdobeInverted, uint8_t* aBgr) {
  for (int32_t x = 0; x < aWidth; ++x, aCmyk += 4, aBgr += 3) {
    int c = aCmyk[0], m = aCmyk[1], ye = aCmyk[2], k = aCmyk[3];
    if (!aAdobeInverted) {
      c = 255 - c;
      m = 255 - m;
      ye = 255 - ye;
      k = 255 - k;
    }
    aBgr[0] = uint8_t((ye * k + 127) / 255);
    aBgr[1] = uint8_t((m * k + 127) / 255);
    aBgr[2] = uint8_t((c * k + 127) / 255);
  }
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
  const int32_t orientation = JpegOrientation(cinfo);
  const bool swaps = OrientationSwapsSides(orientation);
  const size_t rowBytes = size_t(w) * size_t(layout.Components);
  PrepareBitmap(aBmp, layout.Components == 1 ? pf8bit : pf24bit, swaps ? h : w, swaps ? w : h,
                layout.Components == 1 ? GreyTable() : std::vector<RGBQUAD>{});
  const auto fail = [&err] {
    Corrupt(kJpeg, err.Message[0] ? err.Message : err.Mgr.num_warnings > 0 ? "premature end of data" : "bad data");
  };
  // libjpeg writes the top row first, at the block's high end.
  const TBackgroundFault fault(aBmp.Bits(), size_t(aBmp.RowBytes()) * size_t(aBmp.Height()));
  if (!StartJpeg(&cinfo, &err, rowBytes)) fail();
  if (orientation == 1 && layout.Components != 4) {
    // Upright grey and colour rows go straight into the bitmap.
    std::vector<JSAMPROW> rows(static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) rows[y] = aBmp.ScanLine(y);
    if (!ReadJpegRows(&cinfo, &err, rows.data(), uint32_t(h))) fail();
  } else {
    // Turned or CMYK pictures come a row at a time; TOrientedRows gathers what it needs to write
    // columns in runs, so the memory beyond the bitmap stays a few rows whatever the picture's size.
    std::vector<uint8_t> stored(rowBytes);
    JSAMPROW row = stored.data();
    std::vector<uint8_t> bgr(layout.Components == 4 ? size_t(w) * 3 : 0);
    TOrientedRows upright(aBmp, orientation, w, h);
    for (int32_t y = 0; y < h; ++y) {
      if (!ReadJpegRows(&cinfo, &err, &row, 1)) fail();
      if (layout.Components == 4) CmykToBgr(stored.data(), w, layout.AdobeInverted, bgr.data());
      upright.Put(y, layout.Components == 4 ? bgr.data() : stored.data());
    }
    upright.Flush();
  }
  if (!FinishJpeg(&cinfo, &err)) fail();
  // libjpeg fills a cut-off image with grey and warns; we refuse it like the other readers.
  if (err.Mgr.num_warnings > 0) Corrupt(kJpeg, "premature end of data");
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

bool WriteJpeg(jpeg_compress_struct* cinfo, TJpegError* err, unsigned char** aBuffer, unsigned long* aSize, uint32_t w,
               uint32_t h, int32_t aQuality, JSAMPROW* aRows) {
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

namespace {

// aHeight rows from aRows compressed as a picture of their own.
std::vector<uint8_t> CompressRows(uint32_t aWidth, uint32_t aHeight, int32_t aQuality, JSAMPROW* aRows) {
  jpeg_compress_struct cinfo;
  TJpegError err;
  cinfo.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JpegErrorExit;
  err.Mgr.output_message = JpegOutputMessage;
  jpeg_create_compress(&cinfo);
  TJpegCompressGuard guard{&cinfo};
  unsigned long size = 0;
  if (!WriteJpeg(&cinfo, &err, &guard.Buffer, &size, aWidth, aHeight, aQuality, aRows))
    throw EInvalidGraphicOperation(std::string("Cannot write JPEG: ") + err.Message);
  return std::vector<uint8_t>(guard.Buffer, guard.Buffer + size);
}

// Where a compressed band's scan data begins (after its SOS segment), and where its frame header's
// height lies; false when the markers are not laid out as libjpeg writes them.
struct TBandLayout {
  size_t HeightAt = 0, ScanAt = 0, SosAt = 0;
  uint32_t McuWidth = 0, McuHeight = 0;  // from the components' sampling factors
};

bool LayoutOf(const std::vector<uint8_t>& aBand, TBandLayout& aLayout) {
  const size_t n = aBand.size();
  if (n < 4 || aBand[0] != 0xFF || aBand[1] != 0xD8 || aBand[n - 2] != 0xFF || aBand[n - 1] != 0xD9) return false;
  for (size_t p = 2; p + 4 <= n;) {
    if (aBand[p] != 0xFF) return false;
    const uint8_t marker = aBand[p + 1];
    const size_t length = size_t(aBand[p + 2]) << 8 | aBand[p + 3];
    if (length < 2 || p + 2 + length > n) return false;
    if (marker == 0xC0) {
      const size_t components = length >= 8 ? aBand[p + 9] : 0;
      if (components == 0 || length < 8 + 3 * components) return false;
      uint32_t h = 0, v = 0;
      for (size_t c = 0; c < components; ++c) {
        h = std::max<uint32_t>(h, aBand[p + 11 + 3 * c] >> 4);
        v = std::max<uint32_t>(v, aBand[p + 11 + 3 * c] & 15);
      }
      aLayout.HeightAt = p + 5;
      aLayout.McuWidth = 8 * h;
      aLayout.McuHeight = 8 * v;
    } else if (marker == 0xDA) {
      aLayout.SosAt = p;
      aLayout.ScanAt = p + 2 + length;
      return aLayout.HeightAt != 0 && aLayout.ScanAt <= n - 2;
    } else if (marker == 0xDD) {
      return false;  // a band with restarts of its own
    }
    p += 2 + length;
  }
  return false;
}

// The bands joined into one picture of aHeight rows: the first band's headers with the whole height
// and a restart interval of one band, then each band's scan data, a restart marker between two.
// Empty when the bands' headers differ other than in their height.
std::vector<uint8_t> JoinBands(const std::vector<std::vector<uint8_t>>& aBands, uint32_t aWidth, uint32_t aHeight,
                               uint32_t aBandRows) {
  std::vector<TBandLayout> layouts(aBands.size());
  for (size_t k = 0; k < aBands.size(); ++k)
    if (!LayoutOf(aBands[k], layouts[k])) return {};
  const TBandLayout& first = layouts[0];
  // A band must be whole rows of blocks, and the restart interval, counted in blocks, fit 16 bits.
  if (first.McuHeight == 0 || first.McuWidth == 0 || aBandRows % first.McuHeight != 0) return {};
  const uint64_t bandMcus = uint64_t(aBandRows / first.McuHeight) * ((aWidth + first.McuWidth - 1) / first.McuWidth);
  if (bandMcus == 0 || bandMcus > 65535) return {};
  for (size_t k = 1; k < aBands.size(); ++k) {
    const TBandLayout& l = layouts[k];
    if (l.ScanAt != first.ScanAt || l.HeightAt != first.HeightAt) return {};
    if (!std::equal(aBands[k].begin(), aBands[k].begin() + l.HeightAt, aBands[0].begin()) ||
        !std::equal(aBands[k].begin() + l.HeightAt + 2, aBands[k].begin() + l.ScanAt,
                    aBands[0].begin() + first.HeightAt + 2))
      return {};
  }
  size_t total = first.ScanAt + 6 + 2;
  for (size_t k = 0; k < aBands.size(); ++k) total += aBands[k].size() - 2 - layouts[k].ScanAt + 2;
  std::vector<uint8_t> out;
  out.reserve(total);
  out.insert(out.end(), aBands[0].begin(), aBands[0].begin() + first.SosAt);
  out[first.HeightAt] = uint8_t(aHeight >> 8);
  out[first.HeightAt + 1] = uint8_t(aHeight);
  const uint8_t dri[6] = {0xFF, 0xDD, 0x00, 0x04, uint8_t(bandMcus >> 8), uint8_t(bandMcus)};
  out.insert(out.end(), dri, dri + 6);
  out.insert(out.end(), aBands[0].begin() + first.SosAt, aBands[0].begin() + first.ScanAt);
  for (size_t k = 0; k < aBands.size(); ++k) {
    if (k > 0) {
      out.push_back(0xFF);
      out.push_back(uint8_t(0xD0 + (k - 1) % 8));
    }
    // Each band's data ends padded with one bits to a whole byte, as data before a restart marker.
    out.insert(out.end(), aBands[k].begin() + layouts[k].ScanAt, aBands[k].end() - 2);
  }
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

// Pictures from this many pixels are compressed in bands on several processors.
constexpr size_t kBandedPixels = size_t{1} << 21;
// The height of a band's unit: one row of the 2 x 2 sampled luminance blocks libjpeg's defaults use.
constexpr uint32_t kMcuRows = 16;
// The longest side libjpeg writes.
constexpr int32_t kMaxJpegSide = 65500;

}  // namespace

std::vector<uint8_t> rvpicture::EncodeJpegInBands(const TBitmap& aBmp, int32_t aQuality, uint32_t aBandRows) {
  const int32_t w = aBmp.Width(), h = aBmp.Height();
  if (w <= 0 || h <= 0) throw EInvalidGraphicOperation("Cannot save an empty picture as JPEG");
  if (w > kMaxJpegSide || h > kMaxJpegSide) throw EPictureTooLarge("Picture too large for JPEG", kMaxJpegSide);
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
  const int32_t quality = std::clamp(aQuality, 1, 100);
  // A restart interval counts blocks of 16 x 16 pixels and must fit in 16 bits.
  const uint32_t mcusPerRow = (uint32_t(w) + kMcuRows - 1) / kMcuRows;
  uint32_t bandRows = aBandRows - aBandRows % kMcuRows;
  bandRows = std::min(bandRows, 65535 / mcusPerRow * kMcuRows);
  if (bandRows == 0 || bandRows >= uint32_t(h)) return CompressRows(uint32_t(w), uint32_t(h), quality, rows.data());
  const size_t bands = (size_t(h) + bandRows - 1) / bandRows;
  std::vector<std::vector<uint8_t>> compressed(bands);
  ParallelFor(bands, 1, [&](size_t aBegin, size_t aEnd, size_t) {
    for (size_t k = aBegin; k < aEnd; ++k) {
      const uint32_t top = uint32_t(k) * bandRows, height = std::min(bandRows, uint32_t(h) - top);
      compressed[k] = CompressRows(uint32_t(w), height, quality, rows.data() + top);
    }
  });
  std::vector<uint8_t> joined = JoinBands(compressed, uint32_t(w), uint32_t(h), bandRows);
  if (joined.empty()) return CompressRows(uint32_t(w), uint32_t(h), quality, rows.data());
  return joined;
}

std::vector<uint8_t> rvpicture::EncodeJpeg(const TBitmap& aBmp, int32_t aQuality) {
  const size_t pixels = size_t(std::max(aBmp.Width(), 0)) * size_t(std::max(aBmp.Height(), 0));
  const size_t parts = pixels >= kBandedPixels ? ParallelParts(size_t(std::max(aBmp.Height(), 0)), 256) : 1;
  if (parts < 2) return EncodeJpegInBands(aBmp, aQuality, 0);
  const uint32_t mcuRowsEach = (uint32_t(aBmp.Height()) / kMcuRows + uint32_t(parts) - 1) / uint32_t(parts);
  return EncodeJpegInBands(aBmp, aQuality, std::max<uint32_t>(mcuRowsEach, 1) * kMcuRows);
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
