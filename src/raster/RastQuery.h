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
