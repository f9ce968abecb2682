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
#include <string>

#include "raster/RastTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TList;

class TAbstractRastProcessor {
 protected:
  virtual ~TAbstractRastProcessor() = default;
};

class TRastProcessor;
extern TRastProcessor* RastProcessor;

// A region of the difference family's list: the rectangle first, so a list of these is also a plain
// region list; drDifferPxls receives the region's own count.
struct TDifferRegion {
  TFRect drRect;
  double drDifferPxls;
};
using PDifferRegion = TDifferRegion*;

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
  bool GrayScale(TBitmap* oBmp, TBitmap*& nBmp, TGrayScaleMethod aMethod) {
    return GrayScale_TBitmap(oBmp, nBmp, aMethod);
  }

  // ---- GrayScaleWeight (32-bit only): grey = (R*wR + G*wG + B*wB) div (wR + wG + wB) with weights
  // Round(256 * average channel / sum of averages), equal weights (85) for a black average ----
  bool GrayScaleWeight_TBitmap(TBitmap* aBmp, double aRatio, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool GrayScaleWeight_TBitmap8(TBitmap* aBmp, double aRatio);
  bool GrayScaleWeight_TBitmap24(TBitmap* aBmp, double aRatio);
  bool GrayScaleWeight_TBitmap32(TBitmap* aBmp, double aRatio);
  bool GrayScaleWeight_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                  double aRatio);

  // ---- Dichotomy: mean grey >= threshold gives white, else black (32-bit: all four bytes). The 8-bit
  // index path (aRevisePalette false) judges each pixel by its entry's colour with > instead, writes
  // index 0 or 255 and makes those entries black and white (a table of fewer entries grows to 256) ----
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

  // ==== Channel arithmetic, levels, colour selection, region and morphology families ====
  // (RastProcessChannel, RastProcessPosterize, RastProcessColorSelect, RastProcessSeedFill,
  // RastProcessSegment, RastProcessFillHole, RastProcessContour, RastProcessMorphology)

  // ---- AddRGB: each channel plus its offset, clamped to 0..255; 8-bit images through the palette ----
  bool AddRGB_TBitmap(TBitmap* aBmp, int16_t dR, int16_t dG, int16_t dB, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool AddRGB_TBitmap8(TBitmap* aBmp, int16_t dR, int16_t dG, int16_t dB);
  bool AddRGB_TBitmap24(TBitmap* aBmp, int16_t dR, int16_t dG, int16_t dB);
  bool AddRGB_TBitmap32(TBitmap* aBmp, int16_t dR, int16_t dG, int16_t dB);
  bool AddRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, int16_t dR,
                         int16_t dG, int16_t dB);
  bool AddRGB_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, int16_t dR,
                         int16_t dG, int16_t dB);
  bool AddRGB_TColorTable(TColorTable& aColorTable, int16_t dR, int16_t dG, int16_t dB);

  // ---- Brightness: AddRGB with incDecValue (held to -255..255) on all three channels ----
  bool Brightness_TBitmap(TBitmap* aBmp, int16_t incDecValue, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool Brightness_TBitmap8(TBitmap* aBmp, int16_t incDecValue);
  bool Brightness_TBitmap24(TBitmap* aBmp, int16_t incDecValue);
  bool Brightness_TBitmap32(TBitmap* aBmp, int16_t incDecValue);
  bool Brightness_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                             int16_t incDecValue);
  bool Brightness_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                             int16_t incDecValue);
  bool Brightness_TColorTable(TColorTable& aColorTable, int16_t incDecValue);

  // ---- Contrast: each channel pushed away from (incDecValue > 0) or pulled towards (<= 0, stopping at
  // it) the channel's rounded mean over the whole image (over the 256 entries for the palette form) ----
  bool Contrast_TBitmap(TBitmap* aBmp, int16_t incDecValue, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool Contrast_TBitmap8(TBitmap* aBmp, int16_t incDecValue);
  bool Contrast_TBitmap24(TBitmap* aBmp, int16_t incDecValue);
  bool Contrast_TBitmap32(TBitmap* aBmp, int16_t incDecValue);
  bool Contrast_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                           int16_t incDecValue);
  bool Contrast_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                           int16_t incDecValue);
  bool Contrast_TColorTable(TColorTable& aColorTable, int16_t incDecValue);

  // ---- Saturation: c + (c - L) * incDecValue / 255 with L = (max + min) div 2 of the pixel ----
  bool Saturation_TBitmap(TBitmap* aBmp, int16_t incDecValue, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool Saturation_TBitmap8(TBitmap* aBmp, int16_t incDecValue);
  bool Saturation_TBitmap24(TBitmap* aBmp, int16_t incDecValue);
  bool Saturation_TBitmap32(TBitmap* aBmp, int16_t incDecValue);
  bool Saturation_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                             int16_t incDecValue);
  bool Saturation_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                             int16_t incDecValue);
  bool Saturation_TColorTable(TColorTable& aColorTable, int16_t incDecValue);

  // Shifts the whole image (rectangle and regions play no part) so that its average colour becomes
  // (aR, aG, aB); the result is AddRGB_TBitmap's, false when the average cannot be taken.
  bool SetAverageRGB_TBitmap(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, TRect* pPrcMinMax,
                             TList* aInspectRoisList);

  // ---- ColorLevelize: each channel quantised into max(2, aColorLevel) bands between its minimum and
  // maximum over the whole image; a flat channel stays ----
  bool ColorLevelize_TBitmap(TBitmap* aBmp, uint8_t aColorLevel, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool ColorLevelize_TBitmap8(TBitmap* aBmp, uint8_t aColorLevel);
  bool ColorLevelize_TBitmap24(TBitmap* aBmp, uint8_t aColorLevel);
  bool ColorLevelize_TBitmap32(TBitmap* aBmp, uint8_t aColorLevel);
  bool ColorLevelize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                uint8_t aColorLevel);
  bool ColorLevelize_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                uint8_t aColorLevel);
  bool ColorLevelize_TColorTable(TColorTable& aColorTable, uint8_t aColorLevel);

  // ---- Posterize: the low (mask level mod 8) bits of the chosen channels cleared, or set with enhance.
  // The 32-bit form runs once with the rectangle, without the region loop ----
  bool Posterize_TBitmap(TBitmap* aBmp, TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG,
                         uint8_t maskLevelB, bool enhance, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool Posterize_TBitmap8(TBitmap* aBmp, TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG,
                          uint8_t maskLevelB, bool enhance);
  bool Posterize_TBitmap24(TBitmap* aBmp, TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG,
                           uint8_t maskLevelB, bool enhance);
  bool Posterize_TBitmap32(TBitmap* aBmp, TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG,
                           uint8_t maskLevelB, bool enhance);
  bool Posterize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG, uint8_t maskLevelB,
                            bool enhance);
  bool Posterize_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG, uint8_t maskLevelB,
                            bool enhance);
  bool Posterize_TColorTable(TColorTable& aColorTable, TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG,
                             uint8_t maskLevelB, bool enhance);

  // ---- GrayInterval: the mean grey held inside [min, max] (swapped when reversed) ----
  bool GrayInterval_TBitmap(TBitmap* aBmp, uint8_t aMinGrayValue, uint8_t aMaxGrayValue, TRect* pPrcMinMax,
                            TList* aInspectRoisList);
  bool GrayInterval_TBitmap8(TBitmap* aBmp, uint8_t aMinGrayValue, uint8_t aMaxGrayValue);
  bool GrayInterval_TBitmap24(TBitmap* aBmp, uint8_t aMinGrayValue, uint8_t aMaxGrayValue);
  bool GrayInterval_TBitmap32(TBitmap* aBmp, uint8_t aMinGrayValue, uint8_t aMaxGrayValue);
  bool GrayInterval_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               uint8_t aMinGrayValue, uint8_t aMaxGrayValue);
  bool GrayInterval_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               uint8_t aMinGrayValue, uint8_t aMaxGrayValue);
  bool GrayInterval_TColorTable(TColorTable& aColorTable, uint8_t aMinGrayValue, uint8_t aMaxGrayValue);

  // ---- RGBChannel: the channels not in aRGBChannels become 0, over the whole image (no rectangle) ----
  bool RGBChannel_TBitmap(TBitmap* aBmp, TRGBChannels aRGBChannels);
  bool RGBChannel_TBitmap8(TBitmap* aBmp, TRGBChannels aRGBChannels);
  bool RGBChannel_TBitmap24(TBitmap* aBmp, TRGBChannels aRGBChannels);
  bool RGBChannel_TBitmap32(TBitmap* aBmp, TRGBChannels aRGBChannels);
  bool RGBChannel_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                             TRGBChannels aRGBChannels);
  bool RGBChannel_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                             TRGBChannels aRGBChannels);
  bool RGBChannel_TColorTable(TColorTable& aColorTable, TRGBChannels aRGBChannels);

  // ---- DeleteRGB / ExtractRGB: black over the pixels inside (Delete) or outside (Extract) the open box
  // lo < c < hi, lo = ClampByte(ref - tol), hi = ClampByte(ref + tol). 32-bit black has fourth byte 255 ----
  bool DeleteRGB_TBitmap(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB,
                         TRect* pPrcMinMax, TList* aInspectRoisList);
  bool DeleteRGB_TBitmap8(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB);
  bool DeleteRGB_TBitmap24(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB);
  bool DeleteRGB_TBitmap32(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB);
  bool DeleteRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, uint8_t aR,
                            uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB);
  bool DeleteRGB_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, uint8_t aR,
                            uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB);
  bool DeleteRGB_TColorTable(TColorTable& aColorTable, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                             uint8_t tolB);
  bool ExtractRGB_TBitmap(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB,
                          TRect* pPrcMinMax, TList* aInspectRoisList);
  bool ExtractRGB_TBitmap8(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB);
  bool ExtractRGB_TBitmap24(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                            uint8_t tolB);
  bool ExtractRGB_TBitmap32(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                            uint8_t tolB);
  bool ExtractRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, uint8_t aR,
                             uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB);
  bool ExtractRGB_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, uint8_t aR,
                             uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB);
  bool ExtractRGB_TColorTable(TColorTable& aColorTable, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                              uint8_t tolB);

  // ---- ExtractSkinColor: black unless Hmin <= hue <= Hmax and Vmin <= max(R, G, B) <= vMax ----
  bool ExtractSkinColor_TBitmap(TBitmap* aBmp, uint8_t Hmin, uint8_t Hmax, uint16_t Vmin, uint16_t vMax,
                                TRect* pPrcMinMax, TList* aInspectRoisList);
  bool ExtractSkinColor_TBitmap8(TBitmap* aBmp, uint8_t Hmin, uint8_t Hmax, uint16_t Vmin, uint16_t vMax);
  bool ExtractSkinColor_TBitmap24(TBitmap* aBmp, uint8_t Hmin, uint8_t Hmax, uint16_t Vmin, uint16_t vMax);
  bool ExtractSkinColor_TBitmap32(TBitmap* aBmp, uint8_t Hmin, uint8_t Hmax, uint16_t Vmin, uint16_t vMax);
  bool ExtractSkinColor_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                   uint8_t Hmin, uint8_t Hmax, uint16_t Vmin, uint16_t vMax);
  bool ExtractSkinColor_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                   uint8_t Hmin, uint8_t Hmax, uint16_t Vmin, uint16_t vMax);
  bool ExtractSkinColor_TColorTable(TColorTable& aColorTable, uint8_t Hmin, uint8_t Hmax, uint16_t Vmin, uint16_t vMax);

  // ---- ColorSegment (24/32-bit): 4-connected regions within the tolerances (raised to 10) of their
  // first pixel, regions of close mean colour merged into groups; the window gets group colours, the
  // rest of the image its regions' first colours. aColorNum: the groups counted. Labels first and
  // writes only after: more than 65,535 regions, or a tolerance the tests cannot take (above 255),
  // give false with the image unchanged and aColorNum 0 ----
  bool ColorSegment_TBitmap(TBitmap* aBmp, int16_t tolR, int16_t tolG, int16_t tolB, int32_t& aColorNum,
                            TColorSegmentMode aClrSegMode, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool ColorSegment_TBitmap24(TBitmap* aBmp, int16_t tolR, int16_t tolG, int16_t tolB, int32_t& aColorNum,
                              TColorSegmentMode aClrSegMode);
  bool ColorSegment_TBitmap32(TBitmap* aBmp, int16_t tolR, int16_t tolG, int16_t tolB, int32_t& aColorNum,
                              TColorSegmentMode aClrSegMode);
  bool ColorSegment_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               int16_t tolR, int16_t tolG, int16_t tolB, int32_t& aColorNum,
                               TColorSegmentMode aClrSegMode);
  bool ColorSegment_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               int16_t tolR, int16_t tolG, int16_t tolB, int32_t& aColorNum,
                               TColorSegmentMode aClrSegMode);

  // ---- FillHole: hole-coloured areas not 4-connected to the border area of the window take the fill
  // colour. The outermost image rows and columns, painted as a frame while it works, come back as they
  // were, also on failure (no seed on the window's left or right column: false) ----
  bool FillHole_TBitmap(TBitmap* aBmp, TColor clrHole, TColor clrFill, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool FillHole_TBitmap8(TBitmap* aBmp, TColor clrHole, TColor clrFill);
  bool FillHole_TBitmap24(TBitmap* aBmp, TColor clrHole, TColor clrFill);
  bool FillHole_TBitmap32(TBitmap* aBmp, TColor clrHole, TColor clrFill);
  bool FillHole_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                           TColor clrHole, TColor clrFill);
  bool FillHole_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                           TColor clrHole, TColor clrFill);
  bool FillHole_Scanlines8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                           uint8_t clrHoleIndex, uint8_t clrFillIndex);

  // ---- GetContours (24/32-bit; the 8-bit forms do nothing and give false): every blob (pixels not of
  // aInvalidClr) in the valid rectangle is walked and erased; walks that recorded more than 100 of
  // their 1,001 background steps give their convex hulls in aContours (X column, Y row) ----
  bool GetContours_TBitmap(TBitmap* aBmp, TDynDynFPoints& aContours, TColor aInvalidClr, TRect* pValidRect,
                           TList* aInspectRoisList);
  bool GetContours_TBitmap8(TBitmap* aBmp, TDynDynFPoints& aContours, TColor aInvalidClr, TRect* pValidRect);
  bool GetContours_TBitmap24(TBitmap* aBmp, TDynDynFPoints& aContours, TColor aInvalidClr, TRect* pValidRect);
  bool GetContours_TBitmap32(TBitmap* aBmp, TDynDynFPoints& aContours, TColor aInvalidClr, TRect* pValidRect);
  bool GetContours_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                              TDynDynFPoints& aContours, TBGR24 aInvalidClr, TRect* pValidRect);
  bool GetContours_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                              TDynDynFPoints& aContours, RGBQUAD aInvalidClr, TRect* pValidRect);
  bool GetContours_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                             TDynDynFPoints& aContours, int32_t aInvalidClrIndex, TRect* pValidRect);

  // ---- Dilation / Erosion: aCount in-place passes of the bitwise OR / AND over 3 x 3 (the centre's
  // result delayed into the row above, then shifted back: the window's top row and left column take
  // the values of their down-right neighbours, its right column and bottom row the pixels up-left
  // of them). Erosion_TBitmap refuses aCount <= 0; every other form runs at least one pass ----
  bool Dilation_TBitmap(TBitmap* aBmp, int32_t aCount, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool Dilation_TBitmap8(TBitmap* aBmp, int32_t aCount);
  bool Dilation_TBitmap24(TBitmap* aBmp, int32_t aCount);
  bool Dilation_TBitmap32(TBitmap* aBmp, int32_t aCount);
  bool Dilation_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight);
  bool Dilation_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight);
  bool Dilation_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight);
  bool Erosion_TBitmap(TBitmap* aBmp, int32_t aCount, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool Erosion_TBitmap8(TBitmap* aBmp, int32_t aCount);
  bool Erosion_TBitmap24(TBitmap* aBmp, int32_t aCount);
  bool Erosion_TBitmap32(TBitmap* aBmp, int32_t aCount);
  bool Erosion_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight);
  bool Erosion_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight);
  bool Erosion_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight);

  // ==== Neighbourhood, two-image, noise and replacement families ====
  // (RastProcessBox3x3, RastProcessMeanMedian, RastProcessSmooth, RastProcessLogicMerge,
  // RastProcessDifference, RastProcessNoise)

  // ---- Box3x3: in place over the interior of the window (its border rows and columns are only read),
  // rows top to bottom, columns left to right, so a pixel sees the new values above and to its left.
  // The callback gets the nine pixels row by row (entry 4 the centre) in the service's work arrays ----
  bool Box3x3_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                         const T3x3BGR24Func& aFunc);
  bool Box3x3_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                         const T3x3BGR32Func& aFunc);
  bool Box3x3_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                        const T3x3IntFunc& aFunc);
  bool Box3x3_TBitmap24(TBitmap* aBmp, const T3x3BGR24Func& aFunc);
  bool Box3x3_TBitmap32(TBitmap* aBmp, const T3x3BGR32Func& aFunc);
  bool Box3x3_TBitmap8(TBitmap* aBmp, const T3x3IntFunc& aFunc);
  // The in-place 3 x 3 median of any supported format (per channel; of the indices at 8 bits);
  // aRadius plays no part.
  bool MeanMedian_FilterBox_TBitmap(TBitmap* aBmp, int32_t aRadius);
  // Per-channel medians; the 32-bit one keeps the centre's fourth byte.
  TBGR24 Median3x3_BGR24(const TDynBGR24s& aBgr24s);
  RGBQUAD Median3x3_BGR32(const TDynBGR32s& aBgr32s);
  uint8_t Median3x3_Index(const TDynIntegers& aColorIds);

  // ---- MeanMedian: nBmp gets, per channel, the statistic of the (2r + 1)^2 window of aBmp around each
  // pixel of rows and columns r + 1 .. size - 1 - r (r held below half the smaller side); the rest of
  // nBmp stays (nBmp of another size becomes a copy of aBmp first). The median is the histogram median
  // of RastManage. Radius below 1, 8-bit images: false ----
  bool MeanMedian_TBitmap(TBitmap* aBmp, TBitmap* nBmp, TMeanMedianMode aMode, int32_t aRadius, TRect* pPrcMinMax,
                          TList* aInspectRoisList);
  bool MeanMedian_TBitmap24(TBitmap* aBmp, TBitmap* nBmp, TMeanMedianMode aMode, int32_t aRadius);
  bool MeanMedian_TBitmap32(TBitmap* aBmp, TBitmap* nBmp, TMeanMedianMode aMode, int32_t aRadius);
  bool MeanMedian_TBitmap8(TBitmap* aBmp, TBitmap* nBmp, TMeanMedianMode aMode, int32_t aRadius);
  bool MeanMedian_Scanline24(const TPConstBGR24sArray& aScanLines, const TPConstBGR24sArray& nScanLines,
                             int32_t ImageWidth, int32_t ImageHeight, TMeanMedianMode aMode, int32_t aRadius);
  bool MeanMedian_Scanline32(const TPConstBGR32sArray& aScanLines, const TPConstBGR32sArray& nScanLines,
                             int32_t ImageWidth, int32_t ImageHeight, TMeanMedianMode aMode, int32_t aRadius);

  // ---- RGBSmooth: each interior row of the window softened by the in-place 3 x 3 mean, its jump profile
  // fitted at tolerance max(tolR, tolG, tolB), and the row between the fitted vertices replaced by
  // linear ramps. Tolerance 0 gives false; 8-bit images through the 8-to-24-bit path ----
  bool RGBSmooth_TBitmap(TBitmap* aBmp, uint8_t aTolRGB, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool RGBSmooth_TBitmap24(TBitmap* aBmp, uint8_t aTolRGB);
  bool RGBSmooth_TBitmap32(TBitmap* aBmp, uint8_t aTolRGB);
  bool RGBSmooth_TBitmap8(TBitmap* aBmp, uint8_t aTolRGB);
  bool RGBSmooth_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            uint8_t aTolR, uint8_t aTolG, uint8_t aTolB);
  bool RGBSmooth_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            uint8_t aTolR, uint8_t aTolG, uint8_t aTolB);

  // ---- LogicMerge: srcBmp combined into dstBmp (same size and format) over the image, or over its
  // strict intersection with pValidRect (a one-column or one-row result counts as empty: false), or
  // per region of aInspectRoisList. Channels by bitwise or, with pRGBTol, tolerance operators; 8-bit
  // indices as masks (0 empty). The 01 forms leave dstBmp and write the merge into nBmp ----
  bool LogicMerge_TBitmap(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode method, TRect* pValidRect,
                          TList* aInspectRoisList, TBGR24* pRGBTol);
  bool LogicMerge_TBitmap24(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode method, TRect* pValidRect, TBGR24* pRGBTol);
  bool LogicMerge_TBitmap32(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode method, TRect* pValidRect, TBGR24* pRGBTol);
  bool LogicMerge_TBitmap8(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode method, TRect* pValidRect, TBGR24* pRGBTol);
  bool LogicMerge_TBitmap01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode method, TRect* pValidRect,
                            TBGR24* pRGBTol);
  bool LogicMerge_TBitmap24_01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode method, TRect* pValidRect,
                               TBGR24* pRGBTol);
  bool LogicMerge_TBitmap32_01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode method, TRect* pValidRect,
                               TBGR24* pRGBTol);
  bool LogicMerge_TBitmap8_01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode method, TRect* pValidRect,
                              TBGR24* pRGBTol);
  bool LogicMerge_Scanline24(const TPConstBGR24sArray& srcScanLines, const TPConstBGR24sArray& dstScanLines,
                             int32_t ImageWidth, int32_t ImageHeight, TLogicMode aMethod, TRect* pValidRect,
                             TBGR24* pRGBTol);
  bool LogicMerge_Scanline32(const TPConstBGR32sArray& srcScanLines, const TPConstBGR32sArray& dstScanLines,
                             int32_t ImageWidth, int32_t ImageHeight, TLogicMode aMethod, TRect* pValidRect,
                             TBGR24* pRGBTol);
  bool LogicMerge_Scanline8(const TPConstRGB8sArray& srcScanLines, const TPConstRGB8sArray& dstScanLines,
                            int32_t ImageWidth, int32_t ImageHeight, TLogicMode aMethod, TRect* pValidRect,
                            TBGR24* pRGBTol);

  // ---- Difference: dstBmp repainted as the difference map of srcBmp over their common area (or
  // pValidRect, or each TDifferRegion of aInspectRoisList): matching pixels (every channel within its
  // tolerance) take the back colour, differing ones are counted in aDifferPxls and take the difference
  // colour (32-bit, unless single colour: DifferenceColorTable by the difference sum) or keep their own.
  // False for nil, empty or mismatched bitmaps and for formats other than 8, 24 and 32 bits ----
  bool Difference_TBitmap(TBitmap* srcBmp, TBitmap* dstBmp, double& aDifferPxls, uint8_t tolR, uint8_t tolG,
                          uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect,
                          TList* aInspectRoisList, bool blAssignDiffPixelsInSingleColor);
  bool Difference_TBitmap24(TBitmap* srcBmp, TBitmap* dstBmp, double& aDifferPxls, uint8_t tolR, uint8_t tolG,
                            uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect,
                            TList* aInspectRoisList);
  bool Difference_TBitmap32(TBitmap* srcBmp, TBitmap* dstBmp, double& aDifferPxls, uint8_t tolR, uint8_t tolG,
                            uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect,
                            TList* aInspectRoisList);
  bool Difference_TBitmap8(TBitmap* srcBmp, TBitmap* dstBmp, double& aDifferPxls, uint8_t tolR, uint8_t tolG,
                           uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect,
                           TList* aInspectRoisList);
  bool Difference_TBitmap01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, double& aDifferPxls, uint8_t tolR,
                            uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect);
  bool Difference_TBitmap24_01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, double& aDifferPxls, uint8_t tolR,
                               uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect,
                               TList* aInspectRoisList);
  bool Difference_TBitmap32_01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, double& aDifferPxls, uint8_t tolR,
                               uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect);
  bool Difference_TBitmap8_01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, double& aDifferPxls, uint8_t tolR,
                              uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect);
  bool Difference_Scanline24(const TPConstBGR24sArray& srcScanLines, const TPConstBGR24sArray& dstScanLines,
                             int32_t ImageWidth, int32_t ImageHeight, double& aDifferPxls, uint8_t tolR, uint8_t tolG,
                             uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect);
  bool Difference_Scanline32(const TPConstBGR32sArray& srcScanLines, const TPConstBGR32sArray& dstScanLines,
                             int32_t ImageWidth, int32_t ImageHeight, double& aDifferPxls, uint8_t tolR, uint8_t tolG,
                             uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect);
  // Raises ERangeError for a negative (system) back or difference colour.
  bool Difference_Scanline8(const TPConstRGB8sArray& srcScanLines, const TPConstRGB8sArray& dstScanLines,
                            int32_t ImageWidth, int32_t ImageHeight, double& aDifferPxls, TColorTable srcColorTable,
                            TColorTable dstColorTable, uint8_t tolR, uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB,
                            TColor* pBackRGB, TRect* pValidRect);
  // A bitmap against a caller's bottom-up buffer of the same size and bytes per pixel.
  bool Difference_TBitmap_Scan0(TBitmap* srcBmp, void* pDstScan0, int32_t dstImgWidth, int32_t dstImgHeight,
                                int32_t dstImgRowBytes, int32_t dstImgBytesPerPixel, double& aDifferPxls, uint8_t tolR,
                                uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB,
                                TRect* pValidRect);
  // Two bottom-up buffers, compared over the smaller width and height.
  bool Difference_Scan0_Scan0(void* psrcScan0, int32_t srcImgWidth, int32_t srcImgHeight, int32_t srcImgRowBytes,
                              int32_t srcImgBytesPerPixel, void* pDstScan0, int32_t dstImgWidth, int32_t dstImgHeight,
                              int32_t dstImgRowBytes, int32_t dstImgBytesPerPixel, double& aDifferPxls, uint8_t tolR,
                              uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB,
                              PColorTable pDstClrTbl, TRect* pValidRect);
  // |r1 - r2| + |g1 - g2| + |b1 - b2|; true when above 0.
  bool DifferRgbSum(uint8_t r1, uint8_t r2, uint8_t g1, uint8_t g2, uint8_t b1, uint8_t b2, uint32_t& diffRgbSum);

  // ---- Noise: 24/32-bit, the HSV value of each pixel moved by m * amount / 255 * 100 (d, m drawn from
  // RandomValue(10) / 10, down when d < 0.5), reflected at 0 and held at 255; 8-bit, indices copied
  // from random pixels down and to the right. Amount 0 gives false ----
  bool Noise_TBitmap(TBitmap* aBmp, uint8_t amount, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool Noise_TBitmap24(TBitmap* aBmp, uint8_t amount);
  bool Noise_TBitmap32(TBitmap* aBmp, uint8_t amount);
  bool Noise_TBitmap8(TBitmap* aBmp, uint8_t amount);
  bool Noise_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, uint8_t amount);
  bool Noise_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, uint8_t amount);
  bool Noise_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, uint8_t aMount);

  // ---- ReplaceColor: pixels of exactly frClr become toClr, the others *pNewElseClr when given (8-bit:
  // the palette entries). A negative (system) colour raises ERangeError before anything changes ----
  bool ReplaceColor_TBitmap(TBitmap* aBmp, TColor frClr, TColor toClr, TColor* pNewElseClr);
  bool ReplaceColor_TBitmap24(TBitmap* aBmp, TColor frClr, TColor toClr, TColor* pNewElseClr);
  bool ReplaceColor_TBitmap32(TBitmap* aBmp, TColor frClr, TColor toClr, TColor* pNewElseClr);
  bool ReplaceColor_TBitmap8(TBitmap* aBmp, TColor frClr, TColor toClr, TColor* pNewElseClr);
  bool ReplaceColor_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               TColor frClr, TColor toClr, TColor* pNewElseClr);
  bool ReplaceColor_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               TColor frClr, TColor toClr, TColor* pNewElseClr);

  // ==== Pixelize and mosaic (RastProcessPixel) ====

  // ---- Pixelize: in place, each window pixel takes the pixel (x + a, y + b) or (x - a, y - b), a and b
  // drawn below s / 255 of half the width and height (s = shiftPxls and 255), clamped into the image;
  // the 8-bit form moves indices (rectangle honoured, no regions) ----
  bool Pixelize_TBitmap(TBitmap* aBmp, int32_t shiftPxls, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool Pixelize_TBitmap24(TBitmap* aBmp, int32_t shiftPxls);
  bool Pixelize_TBitmap32(TBitmap* aBmp, int32_t shiftPxls);
  bool Pixelize_TBitmap8(TBitmap* aBmp, int32_t shiftPxls);
  bool Pixelize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                           int32_t shiftPxls);
  bool Pixelize_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                           int32_t shiftPxls);
  bool Pixelize_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                          int32_t shiftPxls);

  // ---- Mosaic: tiles of tilePxls (below 2: false) anchored at (0, 0), each painted with its top-left
  // source pixel; partial tiles at the right and bottom take the pixel at (xEnd, row) / row yEnd. Only
  // window pixels of the target change. Mosaic_TBitmap works in place through RastScratchBmp1;
  // Mosaic_TBitmap0 reads oBmp and writes nBmp (same size and format) ----
  bool Mosaic_TBitmap(TBitmap* aBmp, int32_t tilePxls, TRect* pPrcMinMax, TList* aInspectRoisList);
  bool Mosaic_TBitmap0(TBitmap* oBmp, TBitmap* nBmp, int32_t tilePxls, TRect* pPrcMinMax);
  bool Mosaic_TBitmap24(TBitmap* oBmp, TBitmap* nBmp, int32_t tilePxls);
  bool Mosaic_TBitmap32(TBitmap* oBmp, TBitmap* nBmp, int32_t tilePxls);
  bool Mosaic_TBitmap8(TBitmap* oBmp, TBitmap* nBmp, int32_t tilePxls);
  bool Mosaic_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines, int32_t ImageWidth,
                         int32_t ImageHeight, int32_t tilePxls);
  bool Mosaic_Scanline32(const TPConstBGR32sArray& oScanLines, const TPConstBGR32sArray& nScanLines, int32_t ImageWidth,
                         int32_t ImageHeight, int32_t tilePxls);
  bool Mosaic_Scanlines8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines, int32_t ImageWidth,
                         int32_t ImageHeight, int32_t tilePxls);

  // ==== Stored image operations (RastProcessDispatch) ====

  // Applies one record to aBmp (aBmp2 only for ipDifference, which repaints aBmp2) within
  // pValidMinMax: the family by igMainMode and igSubMode, its parameters read from igVars. Returns the
  // operation's own result; false for a nil or empty bitmap, a format other than 1, 8, 24 and 32 bits,
  // and modes or sub-modes without an operation. Every accepted call leaves a copy of aBmp in
  // RastScratchBmp2.
  bool ImageProcess0(TBitmap* aBmp, TImageProcess aImgPrc, TBitmap* aBmp2, TRect* pValidMinMax);
  // igName, then "-" and the sub-mode's name for the modes that have sub-modes.
  void GetImageEffectName(const TImageProcess& aImgPRc, std::string& aName);
  // How many of igVars an editor shows for the record.
  int32_t VariableCount_TIImageProcess(const TImageProcess& aImgPrc);

 private:
  // 4-connected seed fills of the old colour at *aSeed, inside the active window (the hole filler's).
  void FloodFill_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            const TPoint* aSeed, TBGR24 aFillColor);
  void FloodFill_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            const TPoint* aSeed, RGBQUAD aFillColor);
  void FloodFill_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                           const TPoint* aSeed, uint8_t aFillColor);

  TRastProcessor() = default;
  ~TRastProcessor() = default;
  void CreateObjects();
  void RegisterUnitName();
  void ReleaseObjects();
};

void RastProcessStartup();
void RastProcessShutdown();
