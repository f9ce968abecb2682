#pragma once
// The raster queryer: read-only questions about raster data. Emptiness of bitmaps, raw buffers,
// effects, transforms and patterns; colour equality with strict tolerances (a tolerance of 0 never
// matches, 1 means equal); row and image sizes; pixel formats and byte counts; raster file extensions;
// and the automatic-threshold entry point.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "raster/RastTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TList;

class TAbstractRastQueryer {
 public:
  // Declared for descendants; calling either raises EAbstractError.
  virtual void RastQueryerProc(int32_t x);
  virtual bool RastQueryerFunc(int32_t x);

 protected:
  virtual ~TAbstractRastQueryer() = default;
};

class TRastQueryer;
extern TRastQueryer* RastQueryer;

class TRastQueryer : public TAbstractRastQueryer, public TService<TRastQueryer, &RastQueryer> {
  RV_SERVICE(TRastQueryer, RastQueryer)

 public:
  static constexpr const char* UnitName = "RastQuery";

  // ---- Emptiness ----
  // ImgW = 0, ImgH = 0 or pData nil (a negative size is not empty).
  bool IsEmpty(const TImageRaw& aDib);
  bool IsEmpty(const TBitmap* aBmp) { return IsEmpty_TBitmap(aBmp); }
  // Nil, or width and height both <= 0: a 0 x 10 bitmap is not empty.
  bool IsEmpty_TBitmap(const TBitmap* aBmp);
  bool IsEmpty_TImageEffect(const TImageEffect& aImgEff);
  // No rotation (exactly 0.0; NaN is not 0), no mirror, no shift; the scales are not looked at.
  bool IsEmpty_TImageTransform(TImageTransform aTransf);
  bool IsEmpty_TPatternData(const TPatternData& aPtn);

  // ---- Colour equality (blue, green, red; the fourth byte is ignored) ----
  bool IsEqual_TBGR24(const TBGR24& aBGR24, const TBGR24& bBGR24);
  bool IsEqual_TBGR32(const RGBQUAD& aBGR32, const RGBQUAD& bBGR32);
  bool IsEqual_TBGR24_32(const TBGR24& aBGR24, const RGBQUAD& bBGR32);
  // abs(difference) < tolerance on every channel, tested blue, green, red.
  bool IsEqual_TBGR24_Tolerance(const TBGR24& aBGR24, const TBGR24& bBGR24, uint8_t tolR, uint8_t tolG, uint8_t tolB);
  bool IsEqual_TBGR24_ToleranceA(const TBGR24& aBGR24, uint8_t bRed, uint8_t bGreen, uint8_t bBlue, uint8_t tolR,
                                 uint8_t tolG, uint8_t tolB);
  bool IsEqual_TBGR32_Tolerance(const RGBQUAD& aBGR32, const RGBQUAD& bBGR32, uint8_t tolR, uint8_t tolG, uint8_t tolB);
  // dR^2 + dG^2 + dB^2 < tolSqrRGB.
  bool IsEqual_TBGR24_TolSquareRGB(const TBGR24& aBGR24, const TBGR24& bBGR24, int32_t tolSqrRGB);
  bool IsEqual_TBGR32_TolSquareRGB(const RGBQUAD& aBGR32, const RGBQUAD& bBGR32, int32_t tolSqrRGB);

  // ---- Sizes and pixel formats ----
  // ((PixelsPerScanline * BitsPerPixel + Alignment - 1) and not (Alignment - 1)) div 8; Alignment in bits,
  // a power of two. A product beyond int32 raises EIntOverflow.
  int32_t BytesPerScanline(int32_t PixelsPerScanline, int32_t BitsPerPixel, int32_t Alignment);
  // 0 pfDevice, 1 pf8bit, 2 pf16bit, 3 pf24bit, 4 pf32bit; any other count gives pfCustom.
  TPixelFormat GetPixelFormat(int32_t bytePerPxl);
  uint8_t GetPixelFormatBytes(TPixelFormat aPxlFmt);
  // Unpadded byte size; the product is formed in 64 bits, so large images give their true size.
  double BitmapSize_Byte(int32_t aBmpWidth, int32_t aBmpHeight, TPixelFormat aBmpPxlFormat);
  double BitmapSize_MB00(int32_t aBmpWidth, int32_t aBmpHeight, TPixelFormat aBmpPxlFormat);
  double BitmapSize_MB(const TBitmap* aBmp);

  // ---- File extensions ----
  bool IsRasterFile_ByExt0(const std::string& sExt, const std::vector<std::string>& validExt);
  bool IsRasterFile_ByExt(const std::string& sExt);

  // ---- Average colour ----
  // The mean colour of rows 1..ImageHeight-2, columns 0..ImageWidth-3 (the sampled interior), leaving
  // out pixels equal to *pIgnoreBGR24; halves round to even. 0, 0, 0 and true when nothing was sampled;
  // false for a nil row array or rows over 5,000,000 pixels. Sums are 64-bit.
  bool GetAverageRGB_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                uint8_t& aR, uint8_t& aG, uint8_t& aB, const TBGR24* pIgnoreBGR24);
  bool GetAverageRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                uint8_t& aR, uint8_t& aG, uint8_t& aB, const TBGR24* pIgnoreBGR24);
  // The colour of a pixel is its colour-table entry.
  bool GetAverageRGB_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               const TColorTable& aColorTable, uint8_t& aR, uint8_t& aG, uint8_t& aB,
                               const TBGR24* pIgnoreBGR24);
  // The row-array forms over a bitmap of their pixel format; false (outputs untouched) for any other.
  bool GetAverageRGB_TBitmap8(TBitmap* aBmp, uint8_t& aR, uint8_t& aG, uint8_t& aB, const TBGR24* pIgnoreBGR24);
  bool GetAverageRGB_TBitmap24(TBitmap* aBmp, uint8_t& aR, uint8_t& aG, uint8_t& aB, const TBGR24* pIgnoreBGR24);
  bool GetAverageRGB_TBitmap32(TBitmap* aBmp, uint8_t& aR, uint8_t& aG, uint8_t& aB, const TBGR24* pIgnoreBGR24);
  // By pixel format (8, 24, 32 bits); false for a nil or empty bitmap or another format.
  bool GetAverageRGB_TBitmap(TBitmap* aBmp, uint8_t& aR, uint8_t& aG, uint8_t& aB, const TBGR24* pIgnoreBGR24);

  // ---- Average colour inside a polygon, most frequent difference, thin strokes (RastQueryColor.cpp) ----
  // The mean of the pixels the shape rasteriser's solid polygon covers, each channel sum divided by the
  // count (truncating). aPtLst holds pointers to TPoint (at most 2,000,000 are used). False, outputs
  // untouched, for an empty bitmap, another pixel format, fewer than 3 points or no covered pixel.
  bool GetAverageRGB_TBitmap24_Polygon(TBitmap* aBmp, const TList* aPtLst, uint8_t& aR, uint8_t& aG, uint8_t& aB);
  bool GetAverageRGB_TBitmap32_Polygon(TBitmap* aBmp, const TList* aPtLst, uint8_t& aR, uint8_t& aG, uint8_t& aB);
  // Always false.
  bool GetAverageRGB_TBitmap8_Polygon(TBitmap* aBmp, const TList* aPtLst, uint8_t& aR, uint8_t& aG, uint8_t& aB);
  bool GetAverageRGB_TBitmap_Polygon(TBitmap* aBmp, const TList* aPtLst, uint8_t& aR, uint8_t& aG, uint8_t& aB);
  // Per channel the most frequent b - a over rows 1..H-2, columns 0..W-3 (the smaller wins a tie); 0 when
  // nothing is visited. False for a nil row array a or rows over 5,000,000 pixels; ERangeError when a row
  // array has fewer rows than are visited.
  bool GetMostDifferRGB_Scanline24(const TPConstBGR24sArray& aScanLines, const TPConstBGR24sArray& bScanLines,
                                   int32_t ImageWidth, int32_t ImageHeight, int16_t& dR, int16_t& dG, int16_t& dB);
  bool GetMostDifferRGB_Scanline32(const TPConstBGR32sArray& aScanLines, const TPConstBGR32sArray& bScanLines,
                                   int32_t ImageWidth, int32_t ImageHeight, int16_t& dR, int16_t& dG, int16_t& dB);
  bool GetMostDifferRGB_Scanline8(const TPConstRGB8sArray& aScanLines, const TPConstRGB8sArray& bScanLines,
                                  int32_t ImageWidth, int32_t ImageHeight, const TColorTable& aColorTable,
                                  const TColorTable& bColorTable, int16_t& dR, int16_t& dG, int16_t& dB);
  // Both bitmaps of the form's format and of one size; else false, outputs untouched.
  bool GetMostDifferRGB_TBitmap24(TBitmap* aBmp, TBitmap* bBmp, int16_t& dR, int16_t& dG, int16_t& dB);
  bool GetMostDifferRGB_TBitmap32(TBitmap* aBmp, TBitmap* bBmp, int16_t& dR, int16_t& dG, int16_t& dB);
  bool GetMostDifferRGB_TBitmap8(TBitmap* aBmp, TBitmap* bBmp, int16_t& dR, int16_t& dG, int16_t& dB);
  bool GetMostDifferRGB_TBitmap(TBitmap* aBmp, TBitmap* bBmp, int16_t& dR, int16_t& dG, int16_t& dB);
  // The pixel's colour as a TColor equals aClr (all 32 bits).
  bool IsSameColor01(const TBGR24& aBgr24, TColor aClr);
  bool IsSameColor02(const RGBQUAD& aBgrQ, TColor aClr);
  // True when no 5 x 5 block of the 8-bit drawing differs everywhere from the background index (the
  // index of the top-left pixel); images under 5 x 5 are true. False for a nil row array or rows over
  // 5,000,000 pixels.
  bool IsSkeleton_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            const TColorTable& aColorTable);
  bool IsSkeleton_TBitmap(TBitmap* aBmp);

  // ---- Automatic threshold ----
  // Greys a colour bitmap in place (unless blIsGrayBitmap) and always returns false, leaving Threashold:
  // the thresholds that deliver a value are TRastManager's.
  bool Threashold_Auto(TBitmap* aBmp, uint8_t& Threashold, bool blIsGrayBitmap);

 private:
  TRastQueryer() = default;
  ~TRastQueryer() = default;
  int32_t mRastQueryer = 0;
};

void RastQueryStartup();
void RastQueryShutdown();
