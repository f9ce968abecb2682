#pragma once
// The raster processor: carries the image operations. Every family comes in layers:
//   front end      <Family>_TBitmap(aBmp, params, pPrcMinMax, aInspectRoisList): sets the active
//                  rectangle and regions for exactly one call (cleared on every way out, errors
//                  included) and dispatches by pixel format (pf8bit, pf24bit, pf32bit; others false);
//   per format     <Family>_TBitmap8/24/32(aBmp, params): the 24- and 32-bit forms build a row array
//                  and run the kernel once per region of the active list (overlaps are processed
//                  twice), or once with the active rectangle;
//   kernels        <Family>_Scanline24/32/8(aScanLines, ImageWidth, ImageHeight, params): work on the
//                  inclusive window of the active rectangle, clamped into the image;
//   palette form   <Family>_TColorTable(aColorTable, params).
// 8-bit images take the palette path (the colour table changes, every pixel with it), the index path
// (the 8-bit kernel) or the 8-to-24-bit path through RastScratchBmp1; each family says which.
// Operations run one at a time: the active fields and the scratch bitmap are shared.
#include <cstdint>
#include <functional>

#include "raster/RastTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TList;

class TAbstractRastProcessor {
 protected:
  virtual ~TAbstractRastProcessor() = default;
};

class TRastProcessor;
extern TRastProcessor* RastProcessor;

// Entry i: blue 255, green i, red i, reserved 255 (pure blue to white), read by the difference family.
extern TColorTable DifferenceColorTable;
void InitDifferenceColorTable();

class TRastProcessor : public TAbstractRastProcessor, public TService<TRastProcessor, &RastProcessor> {
  RV_SERVICE(TRastProcessor, RastProcessor)

 public:
  static constexpr const char* UnitName = "RastProcess";

  bool FEnable8To24BitProcess = true;
  TDynBGR24s F9Bgr24s;
  TDynBGR32s F9Bgr32s;
  TDynIntegers F9Ints;
  TBGR24 FRGBTolerance{0, 0, 0};
  uint8_t FActByteTolerance = 0;
  TRect* FPActImageProcessMinMax = nullptr;
  TList* FPActProcessMinMaxSortList = nullptr;  // of TFRect*
  bool FAssignDifferPixelsInSingleColor = true;

  // 0 below 0, 255 above 255.
  static uint8_t ClampByte(int32_t aValue) { return aValue < 0 ? 0 : (aValue > 255 ? 255 : uint8_t(aValue)); }
  // R = the intersection of A and B (written in every case); true only when R.Right > R.Left and
  // R.Bottom > R.Top.
  bool IntersectValidRect(const TRect& A, const TRect& B, TRect& R);

  // The 8-to-24-bit path of a family's 8-bit form: false when FEnable8To24BitProcess is off;
  // otherwise the image is copied into RastScratchBmp1, made pf24bit, run through a24BitForm (the
  // active rectangle and regions still apply), brought back to pf8bit on the nearest entries of its
  // own palette and copied back. The scratch image is released on every way out.
  bool Run8To24BitPath(TBitmap* aBmp, const std::function<bool(TBitmap*)>& a24BitForm);

  // ---- Invert: blue, green and red complemented; 8-bit images invert their colour table ----
  bool Invert_TBitmap(TBitmap* aBmp, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool Invert_TBitmap8(TBitmap* aBmp);
  bool Invert_TBitmap24(TBitmap* aBmp);
  bool Invert_TBitmap32(TBitmap* aBmp);
  bool Invert_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight);
  bool Invert_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight);

  // ---- GrayScale: gsRGB (R+G+B) div 3, any other method max(R, G, B); 8-bit through the palette ----
  bool GrayScale_TBitmap(TBitmap* aBmp, TGrayScaleMethod aMethod, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool GrayScale_TBitmap8(TBitmap* aBmp, TGrayScaleMethod aMethod);
  bool GrayScale_TBitmap24(TBitmap* aBmp, TGrayScaleMethod aMethod);
  bool GrayScale_TBitmap32(TBitmap* aBmp, TGrayScaleMethod aMethod);
  bool GrayScale_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            TGrayScaleMethod aMethod);
  bool GrayScale_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            TGrayScaleMethod aMethod);
  bool GrayScale_TColorTable(TColorTable& aColorTable, TGrayScaleMethod aMethod);
  // Copying form: nBmp (existing) becomes a grey pf24bit copy of oBmp; oBmp keeps its format.
  bool GrayScale_TBitmap(TBitmap* oBmp, TBitmap*& nBmp, TGrayScaleMethod aMethod);
  bool GrayScale(TBitmap* oBmp, TBitmap*& nBmp, TGrayScaleMethod aMethod) { return GrayScale_TBitmap(oBmp, nBmp, aMethod); }

  // ---- GrayScaleWeight (32-bit only): grey = (R*wR + G*wG + B*wB) div (wR + wG + wB) with weights
  // Round(256 * average channel / sum of averages), equal weights (85) for a black average ----
  bool GrayScaleWeight_TBitmap(TBitmap* aBmp, double aRatio, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool GrayScaleWeight_TBitmap8(TBitmap* aBmp, double aRatio);
  bool GrayScaleWeight_TBitmap24(TBitmap* aBmp, double aRatio);
  bool GrayScaleWeight_TBitmap32(TBitmap* aBmp, double aRatio);
  bool GrayScaleWeight_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                  double aRatio);

  // ---- Dichotomy: mean grey >= threshold gives white, else black (32-bit: all four bytes). The 8-bit
  // index path (aRevisePalette false) makes entries 0 and 255 black and white and uses > instead ----
  bool Dichotomy_TBitmap(TBitmap* aBmp, uint8_t aDichotomyValue, TRect* pPrcMinMax, TList* aInspectRoisList,
                         bool aRevisePaletteFor8Bit);
  bool Dichotomy_TBitmap8(TBitmap* aBmp, uint8_t aDichotomyValue, bool aRevisePalette);
  bool Dichotomy_TBitmap24(TBitmap* aBmp, uint8_t aDichotomyValue);
  bool Dichotomy_TBitmap32(TBitmap* aBmp, uint8_t aDichotomyValue);
  bool Dichotomy_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            uint8_t aDichotomyValue);
  bool Dichotomy_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            uint8_t aDichotomyValue);
  bool Dichotomy_Scanline8(const TPConstRGB8sArray& aScanLines, const TColorTable& aColorTable, int32_t ImageWidth,
                           int32_t ImageHeight, uint8_t aDichotomyValue);
  bool Dichotomy_TColorTable(TColorTable& aColorTable, uint8_t aDichotomyValue);

 private:
  TRastProcessor() = default;
  ~TRastProcessor() = default;
  void CreateObjects();
  void RegisterUnitName();
  void ReleaseObjects();
};

void RastProcessStartup();
void RastProcessShutdown();
