#pragma once
// Helpers the picture readers share: one error vocabulary, one size check, bounded byte reads and the
// bitmap set-up. Only the codec sources include this.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/PictureLimits.h"

namespace rvpicture {

// "Corrupt <format> file: <what>" (damaged data) and "Unsupported <format> file: <what>" (valid but
// not handled), both as EInvalidGraphic.
[[noreturn]] void Corrupt(const char* aFormat, const std::string& aWhat);
[[noreturn]] void Unsupported(const char* aFormat, const std::string& aWhat);

// CheckImageBytes at 24 bits: the size every reader of a colour picture checks.
void CheckSize(const char* aFormat, int64_t aWidth, int64_t aHeight);
// Both sides at least 1 and at most TBitmap::MaxPixels pixels in all; else Corrupt. Drawings, which
// are scaled to a bounded canvas, check only this.
void CheckDrawingSize(const char* aFormat, int64_t aWidth, int64_t aHeight);
// CheckDrawingSize, then the picture's pixel memory at aBits bits per pixel against
// MaxImageBytes (PictureLimits.h): over it, Unsupported with the size and the limit. Call before
// allocating.
void CheckImageBytes(const char* aFormat, int64_t aWidth, int64_t aHeight, int32_t aBits);
// Compressed data of aDataBytes cannot fill aRawBytes when even the format's best ratio
// (raw bytes per data byte) falls short: Corrupt, before anything of the picture is allocated.
void CheckCompressedSize(const char* aFormat, int64_t aRawBytes, int64_t aDataBytes, int64_t aBestRatio);

// Makes aBmp an image of aFormat and the given size, all bytes 0; indexed formats take aTable
// (at most 2^bits entries).
void PrepareBitmap(TBitmap& aBmp, TPixelFormat aFormat, int32_t aWidth, int32_t aHeight,
                   const std::vector<RGBQUAD>& aTable = {});
// 256 greys, entry i = (i, i, i).
const std::vector<RGBQUAD>& GreyTable();

// Orientation as TIFF and EXIF number it: 1 is upright (row 0 at the top, column 0 at the left); 2 to 4
// mirror or turn it half way; 5 to 8 store it on its side (rows are the picture's columns). Values
// outside 1..8 count as 1.
int32_t ValidOrientation(int64_t aOrientation);
bool OrientationSwapsSides(int32_t aOrientation);

// Puts the rows of a picture stored in aOrientation into the upright bitmap aBmp, which the caller has
// prepared at the upright size (sides swapped for 5 to 8) in its final pixel format. Rows come as
// they are stored, each aStoredWidth pixels in aBmp's format, in any order; turned pictures are
// gathered a few rows at a time so that their columns are written in runs.
class TOrientedRows {
 public:
  TOrientedRows(TBitmap& aBmp, int32_t aOrientation, int32_t aStoredWidth, int32_t aStoredHeight);
  ~TOrientedRows();
  TOrientedRows(const TOrientedRows&) = delete;
  TOrientedRows& operator=(const TOrientedRows&) = delete;
  void Put(int32_t aStoredRow, const uint8_t* aPixels);
  // Writes rows still gathered; Put and the destructor call it as needed.
  void Flush();

 private:
  void PutDirect(int32_t aStoredRow, const uint8_t* aPixels);
  TBitmap& FBmp;
  int32_t FOrientation;
  int32_t FStoredWidth;
  int32_t FStoredHeight;
  int32_t FBits;
  std::vector<uint8_t> FGathered;  // up to kGatherRows stored rows of a turned picture
  std::vector<int32_t> FGatheredRows;
};

// Turns a decoded bitmap upright in place of itself (a copy for 5 to 8).
void OrientBitmap(TBitmap& aBmp, int32_t aOrientation);

// The orientation an EXIF block records: aData is a JPEG's APP1 segment after its length, from
// "Exif\0\0" on. Reads tag 0x0112 of IFD0 only (a SHORT, count 1, 1 to 8); a block that is cut short,
// points outside itself or holds anything else gives 1. DecodeJpeg turns the picture as it says.
int32_t ExifOrientation(const uint8_t* aData, std::size_t aSize);

// Little-endian reads that cannot run past the end of the data: a read beyond it is Corrupt.
class TReader {
 public:
  TReader(const char* aFormat, const void* aData, std::size_t aSize)
      : FFormat(aFormat), FData(static_cast<const uint8_t*>(aData)), FSize(aData ? aSize : 0) {}
  bool Has(std::size_t aOffset, std::size_t aCount) const { return aOffset <= FSize && aCount <= FSize - aOffset; }
  void Need(std::size_t aOffset, std::size_t aCount, const char* aWhat) const {
    if (!Has(aOffset, aCount)) Corrupt(FFormat, aWhat);
  }
  uint8_t U8(std::size_t at) const {
    Need(at, 1, "truncated data");
    return FData[at];
  }
  uint16_t U16(std::size_t at) const {
    Need(at, 2, "truncated data");
    return uint16_t(FData[at] | FData[at + 1] << 8);
  }
  uint32_t U32(std::size_t at) const {
    Need(at, 4, "truncated data");
    return uint32_t(FData[at]) | uint32_t(FData[at + 1]) << 8 | uint32_t(FData[at + 2]) << 16 |
           uint32_t(FData[at + 3]) << 24;
  }
  const uint8_t* At(std::size_t at) const { return FData + at; }
  std::size_t Size() const { return FSize; }
  const char* Format() const { return FFormat; }

 private:
  const char* FFormat;
  const uint8_t* FData;
  std::size_t FSize;
};

// Whole-file decoders and encoders behind the graphic classes. A decoder fills aBmp (a fresh bitmap)
// or raises EInvalidGraphic.
void DecodePng(const uint8_t* aData, std::size_t aSize, TBitmap& aBmp, std::vector<uint8_t>& aAlpha);
// aAlpha: Width x Height bytes, top row first, or empty for an opaque picture.
std::vector<uint8_t> EncodePng(const TBitmap& aBmp, const std::vector<uint8_t>& aAlpha);
void DecodeJpeg(const uint8_t* aData, std::size_t aSize, TBitmap& aBmp);
std::vector<uint8_t> EncodeJpeg(const TBitmap& aBmp, int32_t aQuality);
// EncodeJpeg with the rows cut into bands of aBandRows (a multiple of 16; 0 for one band) that are
// compressed side by side and joined at restart markers: the same pixels decode as from one band.
std::vector<uint8_t> EncodeJpegInBands(const TBitmap& aBmp, int32_t aQuality, uint32_t aBandRows);
void DecodeTiff(const uint8_t* aData, std::size_t aSize, TBitmap& aBmp);
void DecodeTga(const uint8_t* aData, std::size_t aSize, TBitmap& aBmp);
void DecodePcx(const uint8_t* aData, std::size_t aSize, TBitmap& aBmp);
void DecodePnm(const uint8_t* aData, std::size_t aSize, TBitmap& aBmp);
void DecodeIco(const uint8_t* aData, std::size_t aSize, TBitmap& aBmp);
void DecodePsd(const uint8_t* aData, std::size_t aSize, TBitmap& aBmp);
void DecodeAutodesk(const uint8_t* aData, std::size_t aSize, TBitmap& aBmp);
void DecodePsp(const uint8_t* aData, std::size_t aSize, TBitmap& aBmp);
void DecodeEps(const uint8_t* aData, std::size_t aSize, TBitmap& aBmp);
// Plays an enhanced metafile on white at the size of its bounds, scaled down into MaxMetafilePixels
// when they are larger; a file whose records do not reach an end-of-file record is Corrupt.
void DecodeEmf(const uint8_t* aData, std::size_t aSize, TBitmap& aBmp);
// Through GraphicsMagick's coder aCoder ("SGI", "PCD", ...); aFormat names the format in messages.
// aVector: a drawing (WMF), rendered at a resolution that keeps it within MaxMetafilePixels.
void DecodeWithMagick(const char* aFormat, const char* aCoder, const uint8_t* aData, std::size_t aSize, TBitmap& aBmp,
                      bool aVector = false);

// The rows of aBmp as blue, green, red triples (3 x Width bytes each, top row first), whatever its
// format; the visitor gets the row index and the row.
template <class F>
void ForEachBgrRow(const TBitmap& aBmp, F&& aVisit);

}  // namespace rvpicture

template <class F>
void rvpicture::ForEachBgrRow(const TBitmap& aBmp, F&& aVisit) {
  const int32_t w = aBmp.Width();
  std::vector<RGBQUAD> quads(size_t(std::max(w, 0)));
  std::vector<uint8_t> bgr(size_t(std::max(w, 0)) * 3);
  std::vector<RGBQUAD> table(size_t(aBmp.ColorTableCount()));
  if (!table.empty()) aBmp.GetColorTable(0, uint32_t(table.size()), table.data());
  for (int32_t y = 0; y < aBmp.Height(); ++y) {
    const uint8_t* row = aBmp.ScanLine(y);
    if (aBmp.BitsPerPixel() == 24) {
      aVisit(y, row);
      continue;
    }
    rvpixel::DecodeRow(aBmp.PixelFormat(), row, w, table.data(), int32_t(table.size()), quads.data());
    for (int32_t x = 0; x < w; ++x) {
      bgr[3 * x] = quads[x].rgbBlue;
      bgr[3 * x + 1] = quads[x].rgbGreen;
      bgr[3 * x + 2] = quads[x].rgbRed;
    }
    aVisit(y, static_cast<const uint8_t*>(bgr.data()));
  }
}
