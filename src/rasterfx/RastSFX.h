#pragma once
// The special-effects service: geometric effects that rewrite a bitmap in place. Every effect comes in
// three layers:
//   front end    <Effect>_TBitmap(aBmp, params, pPrcMinMax): false for a nil or empty bitmap; holds
//                pPrcMinMax in FPActImageProcessMinMax for the call (no effect reads it) and
//                dispatches by pixel format (pf8bit, pf24bit, pf32bit; others false);
//   per format   <Effect>_TBitmap8/24/32(aBmp, params): the mapping effects copy the image and map
//                every target pixel from the unchanged copy;
//   kernels      <Effect>_Scanline8/24/32(oScanLines, nScanLines, ImageWidth, ImageHeight, params).
// Mapping frame (fish-eye, ripple, shear): centre (W / 2, H / 2), dy upward. Geometry in 32-bit floats;
// a source position is rounded to nearest (ties to even) and clamped into the image, so positions
// outside repeat the nearest edge pixel.
#include <cstdint>
#include <vector>

#include "math2d/M2dTypeDefine.h"
#include "raster/RastTypeDefine.h"
#include "utility/ServiceTemplate.h"

enum TMeltMode : uint8_t { mmSine, mmRandom };
enum TShearType : uint8_t { stHorizontal, stVertical };
using TShearSet = TEnumSet<TShearType>;

class TAbstractRastSFXer {
 protected:
  virtual ~TAbstractRastSFXer() = default;
};

class TRastSFXer;
extern TRastSFXer* RastSFXer;

class TRastSFXer : public TAbstractRastSFXer, public TService<TRastSFXer, &RastSFXer> {
  RV_SERVICE(TRastSFXer, RastSFXer)

 public:
  static constexpr const char* UnitName = "RastSFX";

  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
  bool FUseInterpolation = false;
  TRect* FPActImageProcessMinMax = nullptr;

  bool UseInterpolation() const { return FUseInterpolation; }
  void SetUseInterpolation(bool aValue) { FUseInterpolation = aValue; }
  TRect* PActImageProcessMinMax() const { return FPActImageProcessMinMax; }
  void SetPActImageProcessMinMax(TRect* aValue) { FPActImageProcessMinMax = aValue; }
  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(const TRunningProgressProc& aProc) { FOnRunningProgress = aProc; }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(const TOnOutputLogInfoProc& aProc) { FOnOutputLogInfo = aProc; }

  // The angle of (x, y) in radians, in (-pi/2, 3pi/2); +-1.5707964 when x is 0 within 1e-8.
  static float PolarAngle(float x, float y);

  // ---- FishEye: r' = (1 - k) r + k ((1 + cx)^(r / cx) - 1), k = aMount / 255; aMount 0 gives false ----
  bool FishEye_TBitmap(TBitmap* aBmp, uint8_t aMount, TRect* pPrcMinMax);
  bool FishEye_TBitmap8(TBitmap* aBmp, uint8_t aMount);
  bool FishEye_TBitmap24(TBitmap* aBmp, uint8_t aMount);
  bool FishEye_TBitmap32(TBitmap* aBmp, uint8_t aMount);

  // ---- Ripple: r' = r + amplitude sin(w r), w = (pi / 2) / cx * frequency ----
  bool Ripple_TBitmap(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude, TRect* pPrcMinMax);
  bool Ripple_TBitmap8(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude);
  bool Ripple_TBitmap24(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude);
  bool Ripple_TBitmap32(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude);

  // ---- Twist: about ((W - 1) / 2, (H - 1) / 2), turned by rho / (256 - aMount) plus a quarter turn;
  // positions truncated and wrapped round the image; aMount 0 gives false ----
  bool Twist_TBitmap(TBitmap* aBmp, uint8_t aMount, TRect* pPrcMinMax);
  bool Twist_TBitmap8(TBitmap* aBmp, uint8_t aMount);
  bool Twist_TBitmap24(TBitmap* aBmp, uint8_t aMount);
  bool Twist_TBitmap32(TBitmap* aBmp, uint8_t aMount);
  bool Twist_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines, int32_t ImageWidth,
                        int32_t ImageHeight, uint8_t aMount);
  bool Twist_Scanline32(const TPConstBGR32sArray& oScanLines, const TPConstBGR32sArray& nScanLines, int32_t ImageWidth,
                        int32_t ImageHeight, uint8_t aMount);
  bool Twist_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines, int32_t ImageWidth,
                       int32_t ImageHeight, uint8_t aMount);

  // ---- Melt: every column moved as a whole, by amplitude sin(pi / W * frequency * x) (mmSine) or by
  // a random walk of offsets (mmRandom, amplitude unused) ----
  bool Melt_TBitmap(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude, TMeltMode method, TRect* pPrcMinMax);
  bool Melt_TBitmap8(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude, TMeltMode method);
  bool Melt_TBitmap24(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude, TMeltMode method);
  bool Melt_TBitmap32(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude, TMeltMode method);

  // ---- Shear: u = dx + sH dy, v = dy + sV dx from the same (dx, dy); s = (strength - 127) / 127 ----
  bool Shear_TBitmap(TBitmap* aBmp, uint8_t strengthH, uint8_t strengthV, TShearSet shears, TRect* pPrcMinMax);
  bool Shear_TBitmap8(TBitmap* aBmp, uint8_t strengthH, uint8_t strengthV, TShearSet shears);
  bool Shear_TBitmap24(TBitmap* aBmp, uint8_t strengthH, uint8_t strengthV, TShearSet shears);
  bool Shear_TBitmap32(TBitmap* aBmp, uint8_t strengthH, uint8_t strengthV, TShearSet shears);

  // ---- Outline (8-bit only): the index c at (1, 1) becomes palette entry (1, 1, 1); in rows 1 .. H - 2
  // the inside of every run of three or more equal indices is cleared to c where the pixel above holds
  // the run's index or c and the pixel below the run's index; the border becomes c. Images under
  // 2 x 2 and other formats give false ----
  bool Outline_TBitmap(TBitmap* aBmp, TRect* pPrcMinMax);
  bool Outline_TBitmap8(TBitmap* aBmp);
  bool Outline_TBitmap24(TBitmap* aBmp);
  bool Outline_TBitmap32(TBitmap* aBmp);

  // ---- Skeleton: every pixel of another colour than the canvas (pCanvasColor, or the top-left pixel
  // when nil) is shape; the shapes are thinned by parallel passes to one-pixel lines and painted
  // black on white. The 32-bit form reads *pCanvasColor as a four-byte pixel (blue first); the front
  // end converts its TColor for it. Images under 2 x 2 give false ----
  bool Skeleton_TBitmap(TBitmap* aBmp, PColor pCanvasColor, TRect* pPrcMinMax);
  bool Skeleton_TBitmap8(TBitmap* aBmp, PColor pCanvasColor);
  bool Skeleton_TBitmap24(TBitmap* aBmp, PColor pCanvasColor);
  bool Skeleton_TBitmap32(TBitmap* aBmp, PBGR32 pCanvasColor);

 private:
  bool Outline_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, uint8_t c);
  // aGrid: (H + 3) x (W + 3) cells, 1 for shape at (x + 1, y + 1); aPoints: the shape cells in row
  // order. Thins until a pass removes nothing; aPoints keeps the cells that are left.
  void ThinPointList(std::vector<uint8_t>& aGrid, int32_t aGridWidth, std::vector<int32_t>& aPoints);
  bool FishEye_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                          int32_t ImageWidth, int32_t ImageHeight, uint8_t aMount);
  bool FishEye_Scanline32(const TPConstBGR32sArray& oScanLines, const TPConstBGR32sArray& nScanLines,
                          int32_t ImageWidth, int32_t ImageHeight, uint8_t aMount);
  bool FishEye_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines, int32_t ImageWidth,
                         int32_t ImageHeight, uint8_t aMount);
  bool Ripple_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines, int32_t ImageWidth,
                         int32_t ImageHeight, uint8_t frequency, uint8_t amplitude);
  bool Ripple_Scanline32(const TPConstBGR32sArray& oScanLines, const TPConstBGR32sArray& nScanLines, int32_t ImageWidth,
                         int32_t ImageHeight, uint8_t frequency, uint8_t amplitude);
  bool Ripple_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines, int32_t ImageWidth,
                        int32_t ImageHeight, uint8_t frequency, uint8_t amplitude);
  bool Melt_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines, int32_t ImageWidth,
                       int32_t ImageHeight, uint8_t frequency, uint8_t amplitude, TMeltMode method);
  bool Melt_Scanline32(const TPConstBGR32sArray& oScanLines, const TPConstBGR32sArray& nScanLines, int32_t ImageWidth,
                       int32_t ImageHeight, uint8_t frequency, uint8_t amplitude, TMeltMode method);
  bool Melt_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines, int32_t ImageWidth,
                      int32_t ImageHeight, uint8_t frequency, uint8_t amplitude, TMeltMode method);
  bool Shear_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines, int32_t ImageWidth,
                        int32_t ImageHeight, uint8_t strengthH, uint8_t strengthV, TShearSet shears);
  bool Shear_Scanline32(const TPConstBGR32sArray& oScanLines, const TPConstBGR32sArray& nScanLines, int32_t ImageWidth,
                        int32_t ImageHeight, uint8_t strengthH, uint8_t strengthV, TShearSet shears);
  bool Shear_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines, int32_t ImageWidth,
                       int32_t ImageHeight, uint8_t strengthH, uint8_t strengthV, TShearSet shears);
  // The random walk of random melt: W offsets; offset[0] below 10, then steps of 0..frequency - 1 in
  // runs of one direction. Frequency 0 makes every step 0.
  void MakeMeltOffsets(std::vector<float>& aOffsets, int32_t ImageWidth, uint8_t frequency);

  TRastSFXer() = default;
  ~TRastSFXer() = default;
  void RegisterUnitName();
};

void RastSFXStartup();
void RastSFXShutdown();
