/*
 * Turns pixel memory into row pointers counted from the top of the image, and reads single pixels
 * through them. Raw blocks go straight to the shared row arithmetic in FillRows and OneRow;
 * bitmaps are first checked for emptiness and format, then treated as bottom-up blocks with
 * 4-byte-aligned rows. The samplers take the resulting arrays and clamp coordinates to the image
 * edges before reading. Pointers refer to the caller's memory, so that memory must outlive their
 * use. RastManageStartup has to run before anything uses RastManager, and the bitmap functions
 * also need RastQueryer.
 */
#include "raster/RastManage.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/Errors.h"
#include "raster/RastQuery.h"

TRastManager* RastManager = nullptr;

void TAbstractRastManager::RastManagerProc(int32_t) { throw EAbstractError(); }
bool TAbstractRastManager::RastManagerFunc(int32_t) { throw EAbstractError(); }

namespace {

// P decides only the type of the stored pointers. The stride is applied to a byte pointer, so row
// padding is stepped over whatever the pixel size.
template <class P, class A>
void FillRows(void* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard, A& aScanLines) {
  if (ImgHeight <= 0) return;
  // In an array that was already longer, entries from ImgHeight on keep their old pointers, so
  // callers must loop by image height and not by size().
  if (aScanLines.size() < size_t(ImgHeight)) aScanLines.resize(ImgHeight);
  uint8_t* base = static_cast<uint8_t*>(ImgScan0);
  for (int32_t i = 0; i < ImgHeight; ++i) {
    // For a bottom-up block of 3 rows with a stride of 8, entry 0 points at offset 16 and entry 2
    // at offset 0. The 64-bit row number keeps the offset product from overflowing 32 bits in
    // large images.
    const int64_t memRow = ImgDIBUpWard ? ImgHeight - 1 - i : i;
    aScanLines[i] = reinterpret_cast<P>(base + memRow * ImgRowBytes);
  }
}

// Uses the same row arithmetic as FillRows without building an array: in a bottom-up block of 10
// rows with a stride of 16, scanY 2 is memory row 7, at offset 112. pScanLine is cleared first, so
// a row outside the image leaves it null.
template <class P>
bool OneRow(void* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard, int32_t scanY, P& pScanLine) {
  pScanLine = nullptr;
  if (scanY < 0 || scanY >= ImgHeight) return false;
  const int64_t memRow = ImgDIBUpWard ? ImgHeight - 1 - scanY : scanY;
  pScanLine = reinterpret_cast<P>(static_cast<uint8_t*>(ImgScan0) + memRow * ImgRowBytes);
  return pScanLine != nullptr;
}

// The lower bound is tested first: with hi = -1 (an image side of 0) a negative v gives 0 and any
// other v gives -1. CheckSampleRows relies on seeing that -1.
inline int32_t Clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// Bitmap row array: the plain form over the bitmap's memory when its format matches.
template <class P, class A>
bool BitmapRows(TRastManager* /*m*/, TBitmap* aBmp, TPixelFormat aFormat, int32_t aBits, A& aScanLines) {
  // Emptying first makes the finished array exactly Height entries long, and leaves no stale
  // pointers behind when the bitmap is refused.
  aScanLines.clear();
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != aFormat || aBmp->Height() <= 0) return false;
  // The last scan line is the lowest address of bottom-up memory, hence the base pointer and the
  // fixed true for the direction. 32 is the row alignment in bits.
  FillRows<P>(aBmp->ScanLine(aBmp->Height() - 1), RastQueryer->BytesPerScanline(aBmp->Width(), aBits, 32),
              aBmp->Height(), true, aScanLines);
  return true;
}

}  // namespace

// ---- Row-pointer arrays ----

void TRastManager::CreateBGR24Scanlines(void* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                                        TPConstBGR24sArray& aScanLines) {
  FillRows<PConstBGR24s>(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, aScanLines);
}

// The result is true even for a height below 1, when the array is left as it was.
bool TRastManager::CreateBGR32Scanlines(void* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                                        TPConstBGR32sArray& aScanLines) {
  FillRows<PConstBGR32s>(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, aScanLines);
  return true;
}

void TRastManager::CreateRGB8Scanlines(void* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                                       TPConstRGB8sArray& aScanLines) {
  FillRows<PConstRGB8s>(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, aScanLines);
}

bool TRastManager::CreateBGR24Scanlines_TBitmap(TBitmap* aBmp, TPConstBGR24sArray& aScanLines) {
  return BitmapRows<PConstBGR24s>(this, aBmp, pf24bit, 24, aScanLines);
}

bool TRastManager::CreateBGR32Scanlines_TBitmap(TBitmap* aBmp, TPConstBGR32sArray& aScanLines) {
  return BitmapRows<PConstBGR32s>(this, aBmp, pf32bit, 32, aScanLines);
}

bool TRastManager::CreateRGB8Scanlines_TBitmap(TBitmap* aBmp, TPConstRGB8sArray& aScanLines) {
  return BitmapRows<PConstRGB8s>(this, aBmp, pf8bit, 8, aScanLines);
}

// ---- Pixel memory of a bitmap ----

bool TRastManager::GetTBitmapScan0Data(TBitmap* aBmp, void*& ImgScan0, int32_t& ImgRowBytes, int32_t& aBitsPerPixel,
                                       bool& ImgDIBUpWard) {
  ImgScan0 = nullptr;
  ImgRowBytes = 0;
  aBitsPerPixel = 0;
  if (!aBmp || aBmp->Width() < 1 || aBmp->Height() < 1) return false;
  ImgScan0 = aBmp->ScanLine(aBmp->Height() - 1);
  ImgDIBUpWard = true;
  switch (aBmp->PixelFormat()) {
    case pf1bit: aBitsPerPixel = 1; break;
    case pf8bit: aBitsPerPixel = 8; break;
    case pf24bit: aBitsPerPixel = 24; break;
    case pf32bit: aBitsPerPixel = 32; break;
    default: return false;
  }
  ImgRowBytes = RastQueryer->BytesPerScanline(aBmp->Width(), aBitsPerPixel, 32);
  return true;
}

bool TRastManager::GetTBitmapScan0Param(TBitmap* aBmp, TScan0Param& aScan0Param) {
  // The bitmap and its format are recorded even when the call fails; a nil bitmap is recorded as
  // pfDevice.
  aScan0Param.spBmp = aBmp;
  aScan0Param.spPxlFormat = aBmp ? aBmp->PixelFormat() : pfDevice;
  const bool ok = GetTBitmapScan0Data(aBmp, aScan0Param.spScan0, aScan0Param.spRowBytes, aScan0Param.spBitsPerPixel,
                                      aScan0Param.spDIBUpWard);
  // Whole bytes only: a 1-bit bitmap succeeds with 0 here, so code that steps by spBytesPerPixel
  // must handle that depth separately.
  aScan0Param.spBytesPerPixel = aScan0Param.spBitsPerPixel / 8;
  return ok;
}

// ---- Single rows ----

bool TRastManager::GetOneScanLine_RGB8(void* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                                       int32_t scanY, PConstRGB8s& pScanLine) {
  return OneRow(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, scanY, pScanLine);
}

bool TRastManager::GetOneScanLine_TBGR24(void* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                                         int32_t scanY, PConstBGR24s& pScanLine) {
  return OneRow(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, scanY, pScanLine);
}

bool TRastManager::GetOneScanLine_TBGR32(void* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                                         int32_t scanY, PConstBGR32s& pScanLine) {
  return OneRow(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, scanY, pScanLine);
}

bool TRastManager::GetOneScanLine_TBitmap(TBitmap* aBmp, int32_t scanY, void*& pScanLine) {
  pScanLine = nullptr;
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  const TPixelFormat f = aBmp->PixelFormat();
  // Narrower than GetTBitmapScan0Data, which also accepts 1-bit bitmaps.
  if (f != pf8bit && f != pf24bit && f != pf32bit) return false;
  if (scanY < 0 || scanY >= aBmp->Height()) return false;
  // ScanLine already counts from the top, so the row is not flipped here.
  pScanLine = aBmp->ScanLine(scanY);
  return pScanLine != nullptr;
}

// ---- Samplers ----

namespace {
template <class A>
void CheckSampleRows(const A& aScanLines, int32_t ImageWidth, int32_t y) {
  // Guards against an array shorter than the stated image height. A y of -1 becomes a huge size_t,
  // so this one comparison catches it too.
  if (size_t(y) >= aScanLines.size()) throw ERangeError();
  CheckRowIndex(ImageWidth - 1);
}

// The pixel at (x, y) clamped into the image.
template <class A>
auto NearestPixel(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, int32_t x, int32_t y) {
  // In an image 4 pixels wide, x = 9 reads column 3 and x = -2 reads column 0.
  x = Clamp(x, ImageWidth - 1);
  y = Clamp(y, ImageHeight - 1);
  CheckSampleRows(aScanLines, ImageWidth, y);
  return (*aScanLines[y])[x];
}

// The pixels at (x, y), (x + 1, y), (x, y + 1) and (x + 1, y + 1), each clamped into the image.
template <class A>
auto Neighbours(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, int32_t x, int32_t y) {
  const int32_t x0 = Clamp(x, ImageWidth - 1), y0 = Clamp(y, ImageHeight - 1);
  // The neighbour is derived from the unclamped x, so both columns coincide outside the image: x =
  // -5 gives 0 and 0, and the last column is its own right neighbour. The 64-bit test avoids
  // signed overflow at INT32_MAX.
  const int32_t x1 = Clamp(int32_t(int64_t(x) + 1 > INT32_MAX ? x : x + 1), ImageWidth - 1);
  const int32_t y1 = Clamp(int32_t(int64_t(y) + 1 > INT32_MAX ? y : y + 1), ImageHeight - 1);
  CheckSampleRows(aScanLines, ImageWidth, std::max(y0, y1));
  return std::array{(*aScanLines[y0])[x0], (*aScanLines[y0])[x1], (*aScanLines[y1])[x0], (*aScanLines[y1])[x1]};
}

// Bilinear mix of one channel of the four neighbours. Integer coordinates have fractions 0, so the
// weights are 1, 0, 0, 0.
inline uint8_t Mix(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const float fx = 0.0f, fy = 0.0f;
  const float v = a * (1 - fx) * (1 - fy) + b * fx * (1 - fy) + c * (1 - fx) * fy + d * fx * fy;
  return static_cast<uint8_t>(std::lrint(std::clamp(v, 0.0f, 255.0f)));
}
}  // namespace

TBGR24 TRastManager::GetRGB_Normal(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                   int32_t x, int32_t y) {
  return NearestPixel(aScanLines, ImageWidth, ImageHeight, x, y);
}

// Mix returns its first argument at these fixed weights, so the colour equals that of
// GetRGB_Normal for the same arguments, at the cost of reading four pixels.
TBGR24 TRastManager::GetRGB_Interpolation(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          int32_t x, int32_t y) {
  const auto [p00, p10, p01, p11] = Neighbours(aScanLines, ImageWidth, ImageHeight, x, y);
  return TBGR24{Mix(p00.B, p10.B, p01.B, p11.B), Mix(p00.G, p10.G, p01.G, p11.G), Mix(p00.R, p10.R, p01.R, p11.R)};
}

RGBQUAD TRastManager::GetRGB_Normal32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                      int32_t x, int32_t y) {
  return NearestPixel(aScanLines, ImageWidth, ImageHeight, x, y);
}

RGBQUAD TRastManager::GetRGB_Interpolation32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, int32_t x, int32_t y) {
  const auto [p00, p10, p01, p11] = Neighbours(aScanLines, ImageWidth, ImageHeight, x, y);
  // The fourth byte is the nearest pixel's.
  return RGBQUAD{Mix(p00.rgbBlue, p10.rgbBlue, p01.rgbBlue, p11.rgbBlue),
                 Mix(p00.rgbGreen, p10.rgbGreen, p01.rgbGreen, p11.rgbGreen),
                 Mix(p00.rgbRed, p10.rgbRed, p01.rgbRed, p11.rgbRed), p00.rgbReserved};
}

// Gives the stored index, not a colour; the caller looks it up in the image's colour table.
uint8_t TRastManager::GetColorIndex(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                    int32_t x, int32_t y) {
  return NearestPixel(aScanLines, ImageWidth, ImageHeight, x, y);
}

// ---- Module ----

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  // The product of two 32-bit values always fits in 64 bits, so only the final quotient needs a
  // range check.
  const int64_t p = int64_t(a) * b;
  const int64_t q = p / c, r = p % c;
  // Round halves away from zero.
  const int64_t twice = 2 * (r < 0 ? -r : r);
  // Widened before negating, because -INT32_MIN does not fit in 32 bits.
  const int64_t absC = c < 0 ? -int64_t(c) : c;
  int64_t res = q;
  // The sign comes from p and c because q may have been truncated to 0: -1 * 1 / 2 has q = 0 and r
  // = -1, and becomes -1. Likewise 5 * 1 / 2 goes from 2 to 3.
  if (twice >= absC) res += ((p < 0) != (c < 0)) ? -1 : 1;
  // An overflowing result shares the value -1 with division by zero, and a true quotient can also
  // be -1, so callers cannot tell these apart by the result alone.
  if (res > INT32_MAX || res < INT32_MIN) return -1;
  return static_cast<int32_t>(res);
}

void RastManageStartup() { RastManager = TRastManager::Create(); }
void RastManageShutdown() { RastManager->Free(); }
