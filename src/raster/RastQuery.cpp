/*
 * Answers questions about raster data: whether something is empty, whether two colours match, how
 * many bytes an image takes and what its average colour is. The averages run in layers: the bitmap
 * forms check emptiness and pixel format, have RastManager build an array of rows, and pass it to
 * the row forms, which share one sampling loop and differ in how they read a pixel.
 * RastQueryStartup creates the object behind RastQueryer and has to run before other code calls
 * through that pointer. Threashold_Auto can change the bitmap it is given.
 */
#include "raster/RastQuery.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Errors.h"
#include "platform/Rounding.h"
#include "platform/SysUtils.h"
#include "raster/RastGVariable.h"
#include "raster/RastManage.h"
#include "rasterfx/RastProcess.h"

TRastQueryer* RastQueryer = nullptr;

void TAbstractRastQueryer::RastQueryerProc(int32_t) { throw EAbstractError(); }
bool TAbstractRastQueryer::RastQueryerFunc(int32_t) { throw EAbstractError(); }

// ---- Emptiness ----

bool TRastQueryer::IsEmpty(const TImageRaw& aDib) { return aDib.ImgW == 0 || aDib.ImgH == 0 || aDib.pData == nullptr; }

bool TRastQueryer::IsEmpty_TBitmap(const TBitmap* aBmp) {
  return aBmp == nullptr || (aBmp->Width() <= 0 && aBmp->Height() <= 0);
}

bool TRastQueryer::IsEmpty_TImageEffect(const TImageEffect& aImgEff) { return aImgEff.ieImagePrcs.empty(); }

bool TRastQueryer::IsEmpty_TImageTransform(TImageTransform aTransf) {
  return aTransf.ImgZRotateDegree == 0.0f && aTransf.ImgMirrorX == 0 && aTransf.ImgShiftX == 0 &&
         aTransf.ImgShiftY == 0;
}

bool TRastQueryer::IsEmpty_TPatternData(const TPatternData& aPtn) {
  // Both parts must be unset: a pattern with zero bounds but a list head counts as filled, and so
  // does one with bounds and no list.
  return aPtn.pdImgMinMax == TRect{0, 0, 0, 0} && aPtn.pdR2vPxlsHead == nullptr;
}

// ---- Colour equality ----

bool TRastQueryer::IsEqual_TBGR24(const TBGR24& a, const TBGR24& b) { return a.B == b.B && a.G == b.G && a.R == b.R; }

bool TRastQueryer::IsEqual_TBGR32(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}

bool TRastQueryer::IsEqual_TBGR24_32(const TBGR24& a, const RGBQUAD& b) {
  return a.B == b.rgbBlue && a.G == b.rgbGreen && a.R == b.rgbRed;
}

namespace {
// Strict per-channel test in the order blue, green, red.
bool WithinTolerance(int aB, int aG, int aR, int bB, int bG, int bR, uint8_t tolR, uint8_t tolG, uint8_t tolB) {
  // With a tolerance of 10, channels 100 and 109 match while 100 and 110 do not. Even the largest
  // tolerance, 255, keeps 0 and 255 apart. The colours arrive in the order blue, green, red but
  // the tolerances in the order red, green, blue, so take care when adding a call.
  return std::abs(aB - bB) < tolB && std::abs(aG - bG) < tolG && std::abs(aR - bR) < tolR;
}
bool WithinSquare(int aB, int aG, int aR, int bB, int bG, int bR, int32_t tol) {
  const int dB = aB - bB, dG = aG - bG, dR = aR - bR;
  // tol is a squared distance: differences of 3, 4 and 0 sum to 25, which passes with 26 and fails
  // with 25. The sum is at most 3 * 255 * 255 = 195075, so int holds it.
  return dR * dR + dG * dG + dB * dB < tol;
}
}  // namespace

bool TRastQueryer::IsEqual_TBGR24_Tolerance(const TBGR24& a, const TBGR24& b, uint8_t tolR, uint8_t tolG,
                                            uint8_t tolB) {
  return WithinTolerance(a.B, a.G, a.R, b.B, b.G, b.R, tolR, tolG, tolB);
}

bool TRastQueryer::IsEqual_TBGR24_ToleranceA(const TBGR24& a, uint8_t bRed, uint8_t bGreen, uint8_t bBlue, uint8_t tolR,
                                             uint8_t tolG, uint8_t tolB) {
  // The separate channels come in as red, green, blue and are turned round here to the blue-first
  // order of WithinTolerance.
  return WithinTolerance(a.B, a.G, a.R, bBlue, bGreen, bRed, tolR, tolG, tolB);
}

bool TRastQueryer::IsEqual_TBGR32_Tolerance(const RGBQUAD& a, const RGBQUAD& b, uint8_t tolR, uint8_t tolG,
                                            uint8_t tolB) {
  return WithinTolerance(a.rgbBlue, a.rgbGreen, a.rgbRed, b.rgbBlue, b.rgbGreen, b.rgbRed, tolR, tolG, tolB);
}

bool TRastQueryer::IsEqual_TBGR24_TolSquareRGB(const TBGR24& a, const TBGR24& b, int32_t tolSqrRGB) {
  return WithinSquare(a.B, a.G, a.R, b.B, b.G, b.R, tolSqrRGB);
}

bool TRastQueryer::IsEqual_TBGR32_TolSquareRGB(const RGBQUAD& a, const RGBQUAD& b, int32_t tolSqrRGB) {
  return WithinSquare(a.rgbBlue, a.rgbGreen, a.rgbRed, b.rgbBlue, b.rgbGreen, b.rgbRed, tolSqrRGB);
}

// ---- Sizes and pixel formats ----

int32_t TRastQueryer::BytesPerScanline(int32_t PixelsPerScanline, int32_t BitsPerPixel, int32_t Alignment) {
  // Adding Alignment - 1 and masking rounds the bits up to a multiple of Alignment: 10 pixels of
  // 24 bits at 32 give 240 + 31 = 271, masked to 256, so 32 bytes. The mask works for powers of
  // two only.
  const int32_t bits = CheckedAdd(CheckedMul(PixelsPerScanline, BitsPerPixel), Alignment - 1);
  return (bits & ~(Alignment - 1)) / 8;
}

// Not an exact inverse of GetPixelFormatBytes: pf1bit and pf4bit map to 1 byte and come back as
// pf8bit, and pf15bit comes back as pf16bit.
TPixelFormat TRastQueryer::GetPixelFormat(int32_t bytePerPxl) {
  switch (bytePerPxl) {
    case 0: return pfDevice;
    case 1: return pf8bit;
    case 2: return pf16bit;
    case 3: return pf24bit;
    case 4: return pf32bit;
    default: return pfCustom;
  }
}

// Whole bytes for one pixel held by itself, so formats below 8 bits round up to 1; BitmapSize_Byte
// uses the true fractions instead. 0 means that no size is known for the format.
uint8_t TRastQueryer::GetPixelFormatBytes(TPixelFormat aPxlFmt) {
  switch (aPxlFmt) {
    case pf1bit:
    case pf4bit:
    case pf8bit: return 1;
    case pf15bit:
    case pf16bit: return 2;
    case pf24bit: return 3;
    case pf32bit: return 4;
    default: return 0;
  }
}

double TRastQueryer::BitmapSize_Byte(int32_t aBmpWidth, int32_t aBmpHeight, TPixelFormat aBmpPxlFormat) {
  // 64-bit product: a large image has a size, not an overflow.
  const double pixels = static_cast<double>(int64_t(aBmpWidth) * aBmpHeight);
  switch (aBmpPxlFormat) {
    // Eight pixels share a byte and row padding is left out, so a 10 x 10 image gives 12.5.
    case pf1bit: return pixels / 8.0;
    case pf4bit: return pixels / 2.0;
    case pf8bit: return pixels;
    case pf15bit:
    case pf16bit: return pixels * 2;
    case pf24bit: return pixels * 3;
    case pf32bit: return pixels * 4;
    default: return 0;
  }
}

double TRastQueryer::BitmapSize_MB00(int32_t aBmpWidth, int32_t aBmpHeight, TPixelFormat aBmpPxlFormat) {
  return BitmapSize_Byte(aBmpWidth, aBmpHeight, aBmpPxlFormat) / 1048576.0;
}

double TRastQueryer::BitmapSize_MB(const TBitmap* aBmp) {
  if (!aBmp) return 0;
  return BitmapSize_MB00(aBmp->Width(), aBmp->Height(), aBmp->PixelFormat());
}

// ---- File extensions ----

bool TRastQueryer::IsRasterFile_ByExt0(const std::string& sExt, const std::vector<std::string>& validExt) {
  for (const std::string& e : validExt)
    if (SameText(sExt, e)) return true;
  return false;
}

bool TRastQueryer::IsRasterFile_ByExt(const std::string& sExt) {
  return IsRasterFile_ByExt0(sExt, std::vector<std::string>(RasterFileExts.begin(), RasterFileExts.end()));
}

// ---- Average colour ----

namespace {

// Rows 1..H-2, columns 0..W-3; aColour(row, x) gives blue, green and red of one pixel.
template <class A, class Colour>
bool AverageOfRows(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, uint8_t& aR, uint8_t& aG, uint8_t& aB,
                   const TBGR24* pIgnoreBGR24, Colour&& aColour) {
  // Cleared before the checks, so the row forms leave 0, 0, 0 when they return false, unlike the
  // bitmap forms, whose own checks come before this point.
  aR = aG = aB = 0;
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  // Taking the smaller of image height and row count keeps a short row array from being read past
  // its end. The minimum is formed in 64 bits and fits int32 again because ImageHeight does.
  const int32_t h = int32_t(std::min<int64_t>(ImageHeight, aScanLines.size()));
  uint64_t sR = 0, sG = 0, sB = 0, n = 0;
  // The first and last rows and the last two columns are skipped: 10 x 8 pixels give rows 1 to 6
  // and columns 0 to 7, which is 48 samples. With a side under 3 there are none.
  for (int32_t y = 1; y <= h - 2; ++y)
    for (int32_t x = 0; x <= ImageWidth - 3; ++x) {
      const TBGR24 q = aColour(aScanLines[y], x);
      // An ignored pixel must skip the count as well as the sums, or it would pull the mean
      // towards black.
      if (pIgnoreBGR24 && q.B == pIgnoreBGR24->B && q.G == pIgnoreBGR24->G && q.R == pIgnoreBGR24->R) continue;
      sR += q.R, sG += q.G, sB += q.B, ++n;
    }
  // Returning here keeps the zeros and avoids a division by 0.
  if (n == 0) return true;
  aR = uint8_t(RoundToInt32(double(sR) / double(n)));
  aG = uint8_t(RoundToInt32(double(sG) / double(n)));
  aB = uint8_t(RoundToInt32(double(sB) / double(n)));
  return true;
}

}  // namespace

bool TRastQueryer::GetAverageRGB_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                            int32_t ImageHeight, uint8_t& aR, uint8_t& aG, uint8_t& aB,
                                            const TBGR24* pIgnoreBGR24) {
  return AverageOfRows(aScanLines, ImageWidth, ImageHeight, aR, aG, aB, pIgnoreBGR24, [](PConstBGR32s r, int32_t x) {
    const RGBQUAD& q = reinterpret_cast<const RGBQUAD*>(r)[x];
    return TBGR24{q.rgbBlue, q.rgbGreen, q.rgbRed};
  });
}

bool TRastQueryer::GetAverageRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                            int32_t ImageHeight, uint8_t& aR, uint8_t& aG, uint8_t& aB,
                                            const TBGR24* pIgnoreBGR24) {
  return AverageOfRows(aScanLines, ImageWidth, ImageHeight, aR, aG, aB, pIgnoreBGR24,
                       [](PConstBGR24s r, int32_t x) { return reinterpret_cast<const TBGR24*>(r)[x]; });
}

bool TRastQueryer::GetAverageRGB_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                           const TColorTable& aColorTable, uint8_t& aR, uint8_t& aG, uint8_t& aB,
                                           const TBGR24* pIgnoreBGR24) {
  return AverageOfRows(aScanLines, ImageWidth, ImageHeight, aR, aG, aB, pIgnoreBGR24, [&](PConstRGB8s r, int32_t x) {
    // The byte is an index, so the table colours are averaged; a mean of indices would not be a
    // colour.
    const RGBQUAD& q = aColorTable[reinterpret_cast<const uint8_t*>(r)[x]];
    return TBGR24{q.rgbBlue, q.rgbGreen, q.rgbRed};
  });
}

bool TRastQueryer::GetAverageRGB_TBitmap8(TBitmap* aBmp, uint8_t& aR, uint8_t& aG, uint8_t& aB,
                                          const TBGR24* pIgnoreBGR24) {
  if (IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit) return false;
  // Zeroed first, so an index for which GetTColorTable stores no entry counts as black.
  TColorTable table{};
  int32_t count = 0;
  RastManager->GetTColorTable(aBmp, table, count);
  TPConstRGB8sArray rows;
  if (!RastManager->CreateRGB8Scanlines_TBitmap(aBmp, rows)) return false;
  return GetAverageRGB_Scanline8(rows, aBmp->Width(), aBmp->Height(), table, aR, aG, aB, pIgnoreBGR24);
}

bool TRastQueryer::GetAverageRGB_TBitmap24(TBitmap* aBmp, uint8_t& aR, uint8_t& aG, uint8_t& aB,
                                           const TBGR24* pIgnoreBGR24) {
  if (IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf24bit) return false;
  TPConstBGR24sArray rows;
  if (!RastManager->CreateBGR24Scanlines_TBitmap(aBmp, rows)) return false;
  return GetAverageRGB_Scanline24(rows, aBmp->Width(), aBmp->Height(), aR, aG, aB, pIgnoreBGR24);
}

bool TRastQueryer::GetAverageRGB_TBitmap32(TBitmap* aBmp, uint8_t& aR, uint8_t& aG, uint8_t& aB,
                                           const TBGR24* pIgnoreBGR24) {
  if (IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf32bit) return false;
  TPConstBGR32sArray rows;
  if (!RastManager->CreateBGR32Scanlines_TBitmap(aBmp, rows)) return false;
  return GetAverageRGB_Scanline32(rows, aBmp->Width(), aBmp->Height(), aR, aG, aB, pIgnoreBGR24);
}

bool TRastQueryer::GetAverageRGB_TBitmap(TBitmap* aBmp, uint8_t& aR, uint8_t& aG, uint8_t& aB,
                                         const TBGR24* pIgnoreBGR24) {
  if (IsEmpty_TBitmap(aBmp)) return false;
  switch (aBmp->PixelFormat()) {
    case pf8bit: return GetAverageRGB_TBitmap8(aBmp, aR, aG, aB, pIgnoreBGR24);
    case pf24bit: return GetAverageRGB_TBitmap24(aBmp, aR, aG, aB, pIgnoreBGR24);
    case pf32bit: return GetAverageRGB_TBitmap32(aBmp, aR, aG, aB, pIgnoreBGR24);
    default: return false;
  }
}

// ---- Automatic threshold ----

bool TRastQueryer::Threashold_Auto(TBitmap* aBmp, uint8_t& /*Threashold*/, bool blIsGrayBitmap) {
  // The greys overwrite the caller's pixels, so keep a copy if the colours are still needed.
  if (!IsEmpty_TBitmap(aBmp) && !blIsGrayBitmap) RastProcessor->GrayScale_TBitmap(aBmp, gsRGB, nullptr, nullptr);
  return false;
}

void RastQueryStartup() { RastQueryer = TRastQueryer::Create(); }
// Nothing may call through RastQueryer after this, so it belongs after the last user of the
// service.
void RastQueryShutdown() { RastQueryer->Free(); }
