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

  // ---- SplitBlur: in place, each pixel becomes the mean (div 4) of the four diagonal samples at
  // `offset`; a sample past the right or bottom edge is taken mirrored about the image's middle
  // ((W - 1) - x, (H - 1) - y), one before the left or top edge from the pixel's own column or row.
  // Samples already rewritten in this pass are read with their new values. Offset 0 gives false.
  // 8-bit images go through the 8-to-24-bit path ----
  bool SplitBlur_TBitmap(TBitmap* aBmp, uint32_t offset, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool SplitBlur_TBitmap8(TBitmap* aBmp, uint32_t offset);
  bool SplitBlur_TBitmap24(TBitmap* aBmp, uint32_t offset);
  bool SplitBlur_TBitmap32(TBitmap* aBmp, uint32_t offset);
  bool SplitBlur_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            uint32_t offset);
  bool SplitBlur_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            uint32_t offset);

  // ---- GaussianBlur: split-blur passes with offsets 1, 2, ..., amount (a region gets all its passes
  // before the next); amount 0 gives false; a failing pass stops and leaves the earlier ones ----
  bool GaussianBlur_TBitmap(TBitmap* aBmp, uint32_t amount, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool GaussianBlur(TBitmap* aBmp, uint32_t amount, TRect* pPrcMinMax) {
    return GaussianBlur_TBitmap(aBmp, amount, pPrcMinMax, nullptr);
  }
  bool GaussianBlur_TBitmap8(TBitmap* aBmp, uint32_t amount);
  bool GaussianBlur_TBitmap24(TBitmap* aBmp, uint32_t amount);
  bool GaussianBlur_TBitmap32(TBitmap* aBmp, uint32_t amount);
  bool GaussianBlur_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               uint32_t amount);
  bool GaussianBlur_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               uint32_t amount);

  // ---- GrayLevelize: the grey of each pixel (by aMethod) through a 256-entry level table of
  // max(2, aGrayLevel) levels (0 counts as 1): the lowest band gives 0, the top band 255, the others
  // their lower bound. Past the top band's start the lower bounds come back (for 16 levels 225..239
  // give 255 but 240..254 give 240). 8-bit images take the palette path, where the middle bands give
  // their middles and the entry's blue stands for its grey ----
  bool GrayLevelize_TBitmap(TBitmap* aBmp, uint8_t aGrayLevel, TGrayScaleMethod aMethod, TRect* pPrcMinMax,
                            TList* aInspectRoisList);
  bool GrayLevelize_TBitmap8(TBitmap* aBmp, uint8_t aGrayLevel, TGrayScaleMethod aMethod);
  bool GrayLevelize_TBitmap24(TBitmap* aBmp, uint8_t aGrayLevel, TGrayScaleMethod aMethod);
  bool GrayLevelize_TBitmap32(TBitmap* aBmp, uint8_t aGrayLevel, TGrayScaleMethod aMethod);
  bool GrayLevelize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               uint8_t aGrayLevel, TGrayScaleMethod aMethod);
  bool GrayLevelize_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               uint8_t aGrayLevel, TGrayScaleMethod aMethod);
  // Index quantisation: each index in the window becomes (index div aLevel) * aLevel (a step, not a
  // count); aColorTable is not read; aLevel 0 gives false with the image unchanged.
  bool GrayLevelize_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                              const TColorTable& aColorTable, uint8_t aLevel);
  bool GrayLevelize_TColorTable(TColorTable& aColorTable, uint8_t aGrayLevel);

  // ---- ReduceColorNum. The front end quantises the whole bitmap (octree, nearest colour, no
  // dithering) to at most max(2, toColorNum) colours and copies the 8-bit result into aBmp: true once
  // copied back, false for a nil or empty bitmap; pNewColors, the rectangle and regions play no part.
  // The other layers are a second method, reached only directly: each channel's levels are the
  // vertices of its histogram simplified at tolerance 50, and every value goes to the nearer level;
  // toColorNum does not change the result and pNewColors, when given, is only emptied ----
  bool ReduceColorNum_TBitmap(TBitmap* aBmp, int32_t toColorNum, PDynColors pNewColors);
  bool ReduceColorNum_TBitmap8(TBitmap* aBmp, int32_t toColorNum, PDynColors pNewColors);
  bool ReduceColorNum_TBitmap24(TBitmap* aBmp, int32_t toColorNum, PDynColors pNewColors);
  bool ReduceColorNum_TBitmap32(TBitmap* aBmp, int32_t toColorNum, PDynColors pNewColors);
  bool ReduceColorNum_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                 int32_t toColorNum, PDynColors pNewColors);
  bool ReduceColorNum_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                 int32_t toColorNum, PDynColors pNewColors);
  bool ReduceColorNum_TColorTable(TColorTable& aColorTable, int32_t toColorNum, PDynColors pNewColors);

 private:
  TRastProcessor() = default;
  ~TRastProcessor() = default;
  void CreateObjects();
  void RegisterUnitName();
  void ReleaseObjects();
};

void RastProcessStartup();
void RastProcessShutdown();
