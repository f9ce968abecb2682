#pragma once
// The kernel filter: a kernel of signed weights with a divisor run over 8, 24 and 32-bit bitmaps or
// row arrays. Edge pixels are replicated (sample coordinates are clamped into the image), each channel
// is Round(sum / divisor) with halves to even, clamped to 0..255, and the kernel is applied as written
// (its top row weighs the row above the pixel), not mirrored. 23 predefined 3 x 3 kernels.
//
// The source is never changed. A divisor of 0, a kernel without rows or with a row shorter than its
// first row is refused (false) before anything is written.
#include <array>
#include <cstdint>

#include "raster/RastTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TAbstractRastFilter {
 protected:
  virtual ~TAbstractRastFilter() = default;
};

class TRastFilter;
extern TRastFilter* RastFilter;

constexpr int32_t FilterMethodCount = 23;
// Kernels row by row from the top row, each row from the left, indexed by TFilterMethod.
extern const std::array<T3DRasFilterBox, FilterMethodCount> FilterBoxTable;
extern const std::array<uint8_t, FilterMethodCount> FilterDivisorTable;
// The predefined kernels as TRasFilterBox values: built by the service's construction, released by
// its release.
extern std::array<TRasFilterBox, FilterMethodCount> FilterBoxes;

class TRastFilter : public TAbstractRastFilter, public TService<TRastFilter, &RastFilter> {
  RV_SERVICE(TRastFilter, RastFilter)

 public:
  static constexpr const char* UnitName = "RastFilt";

  // The processing rectangle (inclusive, clipped to the image) while FilterBox_TBitmap runs; nil
  // otherwise, and then the whole image is processed.
  TRect* FPActImageProcessMinMax = nullptr;

  // nBmp first takes oBmp's pixel format; then the form of that format runs inside *pPrcMinMax
  // (nil: the whole image). False for another format. Pixels outside the rectangle are the source's.
  bool FilterBox_TBitmap(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor, TBitmap* nBmp,
                         TRect* pPrcMinMax);
  // The predefined kernel and divisor of aFilterMethod, whole image. False for a nil or empty oBmp.
  bool FilterBox_TBitmap1(TBitmap* oBmp, TFilterMethod aFilterMethod, TBitmap* nBmp);
  // Per format: false unless oBmp has the form's format and is not empty and nBmp is assigned. nBmp
  // becomes a copy of oBmp that the kernel then overwrites. The 8-bit form runs through the 24-bit
  // scratch bitmaps and maps the result back onto the source's colour table (nearest entry).
  bool FilterBox_TBitmap8(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor, TBitmap* nBmp);
  bool FilterBox_TBitmap24(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor, TBitmap* nBmp);
  bool FilterBox_TBitmap32(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor, TBitmap* nBmp);
  // The same with a predefined kernel, always over the whole image.
  bool Filter_TBitmap(TBitmap* oBmp, TFilterMethod aFilterType, TBitmap* nBmp);
  bool Filter_TBitmap8(TBitmap* oBmp, TFilterMethod aFilterType, TBitmap* nBmp);
  bool Filter_TBitmap24(TBitmap* oBmp, TFilterMethod aFilterType, TBitmap* nBmp);
  bool Filter_TBitmap32(TBitmap* oBmp, TFilterMethod aFilterType, TBitmap* nBmp);

  // The kernel pass over row arrays (entry 0 the top row), ImageHeight entries at least in each. False
  // for short or missing arrays, a width above 5,000,000 or below 1, or a refused kernel or divisor.
  // The 32-bit pass leaves the destination's fourth bytes as they are.
  bool Filter1_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                          int32_t ImageWidth, int32_t ImageHeight, const TRasFilterBox& FilterBox, uint8_t Divisor);
  bool Filter1_Scanline32(const TPConstBGR32sArray& oScanLines, const TPConstBGR32sArray& nScanLines,
                          int32_t ImageWidth, int32_t ImageHeight, const TRasFilterBox& FilterBox, uint8_t Divisor);
  bool Filter0_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                          int32_t ImageWidth, int32_t ImageHeight, TFilterMethod aFilterType);
  bool Filter0_Scanline32(const TPConstBGR32sArray& oScanLines, const TPConstBGR32sArray& nScanLines,
                          int32_t ImageWidth, int32_t ImageHeight, TFilterMethod aFilterType);

  // 3 rows of 3 weights from frFilterbox.
  void AssignFilterBox(TRasFilterBox& aFilterBox, const T3DRasFilterBox& frFilterbox);
  // A copy (kernels are values here, so nothing is shared).
  void AssignFilterBox0(TRasFilterBox& toFilterBox, const TRasFilterBox& frFilterBox);
  // The kernel becomes 0 rows.
  void Release_TRasFilterBox(TRasFilterBox& aRasFb);

 private:
  TRastFilter() = default;
  ~TRastFilter() = default;
  void CreateObjects();
  void ReleaseObjects();
  // The per-format form of oBmp's format (8, 24, 32 bits), false for any other.
  bool FilterByFormat(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor, TBitmap* nBmp);
};

void RastFiltStartup();
void RastFiltShutdown();
