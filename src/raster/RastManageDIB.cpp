// Raw pixel buffers (texture images), bitmap copies and pixel-format conversions of the raster manager.
#include <cstring>
#include <limits>

#include "platform/Errors.h"
#include "platform/Rounding.h"
#include "platform/UiServices.h"
#include "raster/RastGVariable.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "raster/RastTransform.h"
#include "rasterfx/RastProcess.h"

namespace {

// Stride x height in size_t; a block beyond the 32-bit byte count of TImageRaw raises EIntOverflow.
uint32_t BlockBytes(int64_t aStride, int64_t aHeight) {
  // The signs are tested before the casts, since a negative value would turn into a huge size_t.
  if (aStride < 0 || aHeight < 0) throw EIntOverflow();
  const size_t bytes = CheckedSizeMul(size_t(aStride), size_t(aHeight));
  if (bytes > std::numeric_limits<uint32_t>::max()) throw EIntOverflow();
  return static_cast<uint32_t>(bytes);
}

// Rows are rounded up to a multiple of four bytes: w = 5 gives (15 + 3) & ~3 = 16, and w = 4 stays
// at 12.
int64_t Rgb24Stride(int64_t w) { return (3 * w + 3) & ~int64_t(3); }

bool HasPixels(const TBitmap* b) { return b && b->Width() > 0 && b->Height() > 0; }

// Releases the scratch bitmap's image on every way out.
class TScratchRelease {
 public:
  explicit TScratchRelease(TBitmap* aBmp) : FBmp(aBmp) {}
  ~TScratchRelease() {
    if (FBmp) FBmp->FreeImage();
  }

 private:
  // Not owned: the image is freed but the bitmap object remains for the next conversion.
  TBitmap* FBmp;
};

}  // namespace

// The old record is overwritten without releasing its pixels, so the caller must have called
// FreeDIB on it first. A size of zero or less keeps w and h in the record but leaves it without
// memory.
void TRastManager::CreateDIB(TImageRaw& dib, int32_t w, int32_t h, TImageType tp) {
  dib = TImageRaw{tp, w, h, nullptr, 0};
  if (w <= 0 || h <= 0) return;
  // Both types get their pixel memory: a record never claims pixels it does not hold.
  const int64_t stride = tp == itRGB24 ? Rgb24Stride(w) : 4 * int64_t(w);
  // The size is checked before the allocation, so an oversized image raises before any memory is
  // taken. The new pixels are not initialised.
  dib.DataByte = BlockBytes(stride, h);
  dib.pData = new uint8_t[dib.DataByte];
}

// The size fields keep their values; clearing the pointer makes a second call harmless.
void TRastManager::FreeDIB(TImageRaw& dib) {
  if (dib.ImgTp == itRGB24 || dib.ImgTp == itRGBA32) {
    delete[] dib.pData;
    dib.pData = nullptr;
  }
}

void TRastManager::FreeDIB(void*& pDIB, int32_t, int32_t) {
  if (!pDIB) return;
  // The cast restores the type NewDIB allocated with, as deleting through a void pointer is
  // undefined.
  delete[] static_cast<uint8_t*>(pDIB);
  pDIB = nullptr;
}

// Takes the row length in bytes, not in pixels. The caller owns the block and gives it back
// through FreeDIB.
void TRastManager::NewDIB(void*& pDIB, int32_t strideBytes, int32_t aHeight) {
  pDIB = new uint8_t[BlockBytes(strideBytes, aHeight)];
}

// The source bitmap itself may be resized and converted here. The record owns a new block with the
// bottom row first; on false it is left empty.
bool TRastManager::TBitmapToDIB(TBitmap* abmp, TImageRaw& dib, bool AutoSizeInPo2) {
  if (!RastQueryer->IsEmpty(dib)) FreeDIB(dib);
  dib = TImageRaw{itRGB24, 0, 0, nullptr, 0};
  if (!HasPixels(abmp)) return false;
  // Resizing and converting come before the width, height and stride are read, because both can
  // change them.
  if (AutoSizeInPo2 && !IsPo2Bmp(abmp)) RastTransformer->RegularBitmap_PowerOf2(abmp);
  if (abmp->PixelFormat() != pf24bit && abmp->PixelFormat() != pf32bit) abmp->SetPixelFormat(pf24bit);
  const bool is32 = abmp->PixelFormat() == pf32bit;
  const int32_t w = abmp->Width(), h = abmp->Height();
  const int64_t stride = is32 ? 4 * int64_t(w) : Rgb24Stride(w);
  const uint32_t bytes = BlockBytes(stride, h);
  uint8_t* data = new uint8_t[bytes];
  for (int32_t i = 0; i < h; ++i) {
    // Rows are reversed: with h = 3, i = 0 reads row 2 and i = 2 reads row 0.
    const uint8_t* s = abmp->ScanLine(h - 1 - i);
    uint8_t* d = data + size_t(i) * stride;
    if (is32) {
      std::memcpy(d, s, size_t(w) * 4);  // the bitmap's byte order: blue, green, red, fourth byte
    } else {
      // Blue and red change places, giving red, green, blue in memory. Any padding at the row end
      // is left unset.
      for (int32_t x = 0; x < w; ++x) d[3 * x] = s[3 * x + 2], d[3 * x + 1] = s[3 * x + 1], d[3 * x + 2] = s[3 * x];
    }
  }
  dib = TImageRaw{is32 ? itRGBA32 : itRGB24, w, h, data, bytes};
  return true;
}

// Both bitmaps are working material: the colour image may be resized and converted, and the alpha
// image is fitted to it and turned grey in place.
bool TRastManager::TBitmapToDIB(TBitmap* aBmp, TBitmap* aAlphaBmp, TImageRaw& dib, bool AutoSizeInPo2) {
  if (!RastQueryer->IsEmpty(dib)) FreeDIB(dib);
  dib = TImageRaw{itRGB24, 0, 0, nullptr, 0};
  if (!HasPixels(aBmp) || !HasPixels(aAlphaBmp)) return false;
  if (AutoSizeInPo2 && !IsPo2Bmp(aBmp)) RastTransformer->RegularBitmap_PowerOf2(aBmp);
  // This follows the power-of-two step, so that the alpha image takes the colour image's final
  // size.
  if (aAlphaBmp->Width() != aBmp->Width() || aAlphaBmp->Height() != aBmp->Height())
    RastTransformer->BmpResize(aAlphaBmp, aBmp->Width(), aBmp->Height());
  // The grey scale takes 8, 24 and 32 bits only; any other alpha image (a new pfDevice bitmap, a
  // 4-bit one) is made 24-bit first, so its alpha is still its grey level and not its red byte.
  const TPixelFormat alphaFormat = aAlphaBmp->PixelFormat();
  if (alphaFormat != pf8bit && alphaFormat != pf24bit && alphaFormat != pf32bit) aAlphaBmp->SetPixelFormat(pf24bit);
  RastProcessor->GrayScale_TBitmap(aAlphaBmp, gsRGB, nullptr, nullptr);
  for (TBitmap* b : {aBmp, aAlphaBmp})
    if (b->PixelFormat() != pf24bit && b->PixelFormat() != pf32bit) b->SetPixelFormat(pf24bit);
  // The loop below walks both images with one width and height, so a size that still differs is
  // refused before memory is allocated.
  if (aAlphaBmp->Width() != aBmp->Width() || aAlphaBmp->Height() != aBmp->Height()) return false;
  const int32_t w = aBmp->Width(), h = aBmp->Height();
  // Each image has its own pixel step, which lets a 24-bit colour image go with a 32-bit alpha
  // image and the reverse.
  const int32_t nc = aBmp->PixelFormat() == pf32bit ? 4 : 3, na = aAlphaBmp->PixelFormat() == pf32bit ? 4 : 3;
  const int64_t stride = 4 * int64_t(w);
  const uint32_t bytes = BlockBytes(stride, h);
  uint8_t* data = new uint8_t[bytes];
  for (int32_t i = 0; i < h; ++i) {
    const uint8_t* c = aBmp->ScanLine(h - 1 - i);
    const uint8_t* a = aAlphaBmp->ScanLine(h - 1 - i);
    uint8_t* d = data + size_t(i) * stride;
    // The 32-bit order of the other form: blue, green, red, then the alpha image's grey.
    for (int32_t x = 0; x < w; ++x, d += 4, c += nc, a += na) d[0] = c[0], d[1] = c[1], d[2] = c[2], d[3] = a[2];
  }
  dib = TImageRaw{itRGBA32, w, h, data, bytes};
  return true;
}

// The old value of pDIB is dropped, not freed. A null result means an empty bitmap or a format
// other than 8 or 24 bits; otherwise the caller owns the block.
void TRastManager::TBitmapToDIB(TBitmap* aBmp, void*& pDIB) {
  pDIB = nullptr;
  if (!HasPixels(aBmp)) return;
  const int32_t w = aBmp->Width(), h = aBmp->Height();
  if (aBmp->PixelFormat() == pf8bit) {
    // Entries the image's table lacks read as black, not as whatever memory held.
    TColorTable table{};
    int32_t count = 0;
    GetTColorTable(aBmp, table, count);
    uint8_t* data = new uint8_t[BlockBytes(w, h)];
    for (int32_t i = 0; i < h; ++i) {
      const uint8_t* s = aBmp->ScanLine(h - 1 - i);
      uint8_t* d = data + size_t(i) * w;
      // One byte per pixel without row padding. Only the red part of the table entry is kept,
      // which equals the grey level when the table is grey.
      for (int32_t x = 0; x < w; ++x) d[x] = table[s[x]].rgbRed;
    }
    pDIB = data;
  } else if (aBmp->PixelFormat() == pf24bit) {
    const int32_t stride = RastQueryer->BytesPerScanline(w, 24, 32);
    uint8_t* data = new uint8_t[BlockBytes(stride, h)];
    // These rows keep the bitmap's blue, green, red order, unlike the 24-bit TImageRaw form, which
    // swaps them.
    for (int32_t i = 0; i < h; ++i) std::memcpy(data + size_t(i) * stride, aBmp->ScanLine(h - 1 - i), size_t(w) * 3);
    pDIB = data;
  }
}

// Reverses the 24-bit TBitmapToDIB: rows are flipped back and blue and red swapped again. The
// record is passed by value but its pixels still belong to the caller.
bool TRastManager::DIBToTBitmap(TImageRaw dib, TBitmap* abmp) {
  if (RastQueryer->IsEmpty(dib)) return false;
  if (dib.ImgTp != itRGB24) {
    UiServices().ShowMessageCentred("Image Fomate must be RGB24");
    return false;
  }
  if (!abmp || dib.ImgW < 1 || dib.ImgH < 1) return false;
  const int64_t stride = Rgb24Stride(dib.ImgW);
  // A record that holds fewer bytes than its size says is refused rather than read past its end.
  if (int64_t(dib.DataByte) < stride * dib.ImgH) return false;
  if (abmp->PixelFormat() != pf24bit && abmp->PixelFormat() != pf32bit) abmp->SetPixelFormat(pf24bit);
  abmp->SetSize(dib.ImgW, dib.ImgH);
  const int32_t n = abmp->PixelFormat() == pf32bit ? 4 : 3;
  for (int32_t i = 0; i < dib.ImgH; ++i) {
    const uint8_t* s = dib.pData + size_t(i) * stride;
    uint8_t* d = abmp->ScanLine(dib.ImgH - 1 - i);
    // In a 32-bit target the fourth byte is not written.
    for (int32_t x = 0; x < dib.ImgW; ++x, d += n, s += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
  }
  return true;
}

// The buffer must hold its rows top first and packed without padding: 5 pixels at 24 bits take 15
// bytes, not 16. Other depths leave aBmp untouched.
void TRastManager::DIBToTBitmap(const void* pDib, int32_t aWidth, int32_t aHeight, int32_t aPxlBits, TBitmap* aBmp) {
  if (!pDib || !aBmp || aWidth < 1 || aHeight < 1) return;
  TPixelFormat f;
  switch (aPxlBits) {
    case 8: f = pf8bit; break;
    case 16: f = pf16bit; break;
    case 24: f = pf24bit; break;
    case 32: f = pf32bit; break;
    default: return;
  }
  const size_t rowBytes = size_t(aWidth) * (aPxlBits / 8);
  // Emptied first, so that the change of format has no old pixels to convert.
  aBmp->SetSize(0, 0);
  aBmp->SetPixelFormat(f);
  aBmp->SetSize(aWidth, aHeight);
  const uint8_t* s = static_cast<const uint8_t*>(pDib);
  for (int32_t r = 0; r < aHeight; ++r) std::memcpy(aBmp->ScanLine(r), s + size_t(r) * rowBytes, rowBytes);
}

void TRastManager::ConvertTBitmap_To24bit(TBitmap* srcBmp, TBitmap* tarBmp) {
  if (!srcBmp || !tarBmp) return;
  if (srcBmp->Width() != tarBmp->Width() || srcBmp->Height() != tarBmp->Height()) CopyTBitmap(srcBmp, tarBmp);
  // Set after the copy, which may bring the source's own format with it.
  tarBmp->SetPixelFormat(pf24bit);
  tarBmp->Canvas().Draw(0, 0, srcBmp);
}

// Unlike the 24-bit form this does not size the target, so tarBmp must already have the source's
// dimensions.
void TRastManager::ConvertTBitmap_To32bit(TBitmap* srcBmp, TBitmap* tarBmp) {
  if (!srcBmp || !tarBmp) return;
  tarBmp->SetPixelFormat(pf32bit);
  tarBmp->Canvas().Draw(0, 0, srcBmp);
}

// Converts in place by way of the shared scratch bitmap, so aBmp must not be RastScratchBmp1, and
// no other user may need that bitmap's content meanwhile.
void TRastManager::ConvertTBitmap_To24bit01(TBitmap* aBmp) {
  if (!aBmp || aBmp->PixelFormat() == pf24bit) return;
  // Declared before the copy so that an exception in either step still frees the scratch image.
  TScratchRelease release(RastScratchBmp1);
  CopyTBitmap(aBmp, RastScratchBmp1);
  ConvertTBitmap_To24bit(RastScratchBmp1, aBmp);
}

void TRastManager::ConvertTBitmap_To32bit01(TBitmap* aBmp) {
  if (!aBmp || aBmp->PixelFormat() == pf32bit) return;
  TScratchRelease release(RastScratchBmp1);
  CopyTBitmap(aBmp, RastScratchBmp1);
  ConvertTBitmap_To32bit(RastScratchBmp1, aBmp);
}

void TRastManager::CopyTBitmap(const TBitmap* frBmp, TBitmap* toBmp) {
  if (!frBmp || !toBmp || frBmp == toBmp) return;
  toBmp->SetSize(frBmp->Width(), frBmp->Height());
  toBmp->Assign(frBmp);
}

// Only the image is freed; the object survives and the caller's pointer stays valid.
void TRastManager::Clear_TBitmap(TBitmap*& aBmp) {
  if (aBmp) aBmp->FreeImage();
}

bool TRastManager::IsPo2Bmp(const TBitmap* abmp) {
  if (RastQueryer->IsEmpty_TBitmap(abmp)) return false;
  // A power of two has a single bit set: 64 & 63 is 0, but 96 & 95 is 64. A side of 1 is not
  // accepted.
  auto po2 = [](int32_t s) { return s >= 2 && (s & (s - 1)) == 0; };
  return po2(abmp->Width()) && po2(abmp->Height());
}
