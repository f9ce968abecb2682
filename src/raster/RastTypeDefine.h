#pragma once
// The records, enumerations, row types and callback types the whole raster library shares, and the two
// name tables of the image operations. Enumerations are one byte, as their ordinals are stored.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "math2d/M2dTypeDefine.h"
#include "platform/Bitmap.h"
#include "platform/EnumSet.h"
#include "platform/Errors.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

class TList;

// ---- Pixels and colour tables ----

#pragma pack(push, 1)
struct TBGR24 {
  uint8_t B;
  uint8_t G;
  uint8_t R;
};
#pragma pack(pop)
static_assert(sizeof(TBGR24) == 3);
using PBGR24 = TBGR24*;
using PBGR32 = RGBQUAD*;
using PColor = TColor*;
using TColorTable = std::array<RGBQUAD, 256>;
using PColorTable = TColorTable*;

// ---- Rows and row-pointer arrays ----

// The longest row: 5,000,000 pixels, 4,999,999 the highest index.
constexpr int32_t MaxRowPixels = 5000000;

// One row of pixels, reached through a pointer into bitmap memory. Indexing is range-checked in every
// build type. Row loops check their width against MaxRowPixels once and then walk a plain pointer, so
// they pay for the check per row or per call, not per pixel.
template <class T>
struct TConstRow {
  T Pixels[1];
  T& operator[](int32_t i) { return Item(i); }
  const T& operator[](int32_t i) const { return const_cast<TConstRow*>(this)->Item(i); }

 private:
  T& Item(int32_t i) {
    if (i < 0 || i >= MaxRowPixels) [[unlikely]]
      throw ERangeError();
    return reinterpret_cast<T*>(this)[i];
  }
};
using TConstBGR24s = TConstRow<TBGR24>;
using TConstBGR32s = TConstRow<RGBQUAD>;
using TConstRGB8s = TConstRow<uint8_t>;
using PConstBGR24s = TConstBGR24s*;
using PConstBGR32s = TConstBGR32s*;
using PConstRGB8s = TConstRGB8s*;
using TPConstBGR24sArray = std::vector<PConstBGR24s>;
using TPConstBGR32sArray = std::vector<PConstBGR32s>;
using TPConstRGB8sArray = std::vector<PConstRGB8s>;
using TDynBGR24s = std::vector<TBGR24>;
using TDynBGR32s = std::vector<RGBQUAD>;
using TDynIntColors = std::vector<int32_t>;
using TGridIntColors = std::vector<TDynIntColors>;

// Range check of a column index against the row limit (the range error of the row types).
inline void CheckRowIndex(int64_t aIndex) {
  if (aIndex < 0 || aIndex >= MaxRowPixels) throw ERangeError();
}

// The pixel memory of one bitmap.
struct TScan0Param {
  TBitmap* spBmp;
  TPixelFormat spPxlFormat;
  void* spScan0;
  int32_t spRowBytes;
  int32_t spBytesPerPixel;
  int32_t spBitsPerPixel;
  bool spDIBUpWard;
};

// ---- Raw pixel buffers ----

enum TImageType : uint8_t { itRGB24, itRGBA32 };

struct TImageRaw {
  TImageType ImgTp;
  int32_t ImgW;
  int32_t ImgH;
  uint8_t* pData;
  uint32_t DataByte;
};

using THistogramTable = std::array<uint32_t, 256>;

// ---- Filter kernels ----

using TRasFilterBox = std::vector<std::vector<int16_t>>;
using T3DRasFilterBox = std::array<std::array<int16_t, 3>, 3>;
enum TFilterMethod : uint8_t {
  fmEdgeDetect,
  fmEdgeDetectEX,
  fmLaplace,
  fmHipass,
  fmSharpen,
  fmSoften,
  fmEdgeEnhance,
  fmGauss,
  fmDryPaint,
  fmDryPaintLight,
  fmMonoType,
  fmColorPencil,
  fmColorEmboss,
  fmBlur,
  fmBurn,
  fmColorNoise,
  fmBump,
  fmPrewittV,
  fmPrewittH,
  fmSobelV,
  fmSobelH,
  fmDilation,
  fmMean
};

// ---- Image operations ----

enum TImageProcessMode : uint8_t {
  ipNone,
  ipFilterBox,
  ipGray,
  ipSetRGB,
  ipColorLevel,
  ipBriCtrSat,
  ipReduceColor,
  ipMeanMedian,
  ipPixel,
  ipEroDilation,
  ipInvert,
  ipBlur,
  ipSFX,
  ipDifference,
  ipDetectSkin,
  ipFillHole,
  ipPixelFormat,
  ipRgbSegment,
  ipAlphaValue
};
constexpr int32_t ImageProcessModeCount = 19;

// A set of the 19 modes (more than a byte holds).
class TImageProcessModes {
 public:
  constexpr TImageProcessModes() = default;
  constexpr TImageProcessModes(std::initializer_list<TImageProcessMode> aModes) {
    for (auto m : aModes) Include(m);
  }
  constexpr bool Contains(TImageProcessMode m) const { return (FBits >> m) & 1u; }
  constexpr void Include(TImageProcessMode m) { FBits |= 1u << m; }
  constexpr void Exclude(TImageProcessMode m) { FBits &= ~(1u << m); }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr uint32_t Bits() const { return FBits; }

 private:
  uint32_t FBits = 0;
};
using TDynImageProcessModes = std::vector<TImageProcessMode>;

enum TGrayMode : uint8_t { gmDichotomy, gmGrayScale, gmGrayLevel, gmGrayInterval, gmGrayWeight };
enum TSetRgbMode : uint8_t { srAdd, srDelete, srExtract, srSmooth, srAverage };
enum TBriCtrSatmode : uint8_t { bcsBrightness, bcsContrast, bcsSaturation };
enum TReduceColorMode : uint8_t { rcPalette, rcPosterize };
enum TMeanMedianMode : uint8_t { mmMean, mmMedian, mmMin, mmMax };
enum TPixelMode : uint8_t { pmPixelize, pmNoise, pmMosaic };
enum TEroDilationMode : uint8_t { edErosion, edDilation };
enum TBlurMode : uint8_t { bmGaussian, bmSplit };
enum TSFXMode : uint8_t { smSkeleton, smRipple, smFishEye, smOutline, smTwist, smMelt, smShear };
enum TColorSegmentMode : uint8_t { csRgbTol, csSqrRgbTol };
enum TGrayScaleMethod : uint8_t { gsRGB, gsHSV };
enum TLogicMode : uint8_t { lmOr, lmAnd, lmXor, lmNot };
enum TRasPaintMode : uint8_t { rmOr, rmXor, rmSrc, rmAnd, rmNotSrc, rmAddition, rmSubtraction };
enum TPatternType : uint8_t { pTImage, ptCrossMark, ptCircle, ptCorner, ptBlob, ptCrossMarkDirect, ptCircleDirect };
enum TBmpAlign : uint8_t {
  baCentral,
  baLeft,
  baTop,
  baRight,
  baBottom,
  baLeftTop,
  baRightTop,
  baLeftBottom,
  baRightBottom
};
enum THSVMode : uint8_t { cHue, cSaturation, cValue };
enum TRGBChannel : uint8_t { chRed, chGreen, chBlue };
using TRGBChannels = TEnumSet<TRGBChannel>;
enum TColorMode : uint8_t { cmMono, cmGray, cmColor };

// A parameter of an image operation. The kind is kept exactly, because parameters are written to
// effect files by kind (a signed byte stays a signed byte, an unsigned 32-bit number stays one).
using TImageProcessVar =
    std::variant<std::monostate, bool, int8_t, uint8_t, int16_t, int32_t, uint32_t, double, TRasFilterBox>;

struct TImageProcess {
  std::string igName;
  TImageProcessMode igMainMode = ipNone;
  uint8_t igSubMode = 0;
  TShapeStates igStates;
  TRGBChannels igRGBChannels;
  std::array<TImageProcessVar, 6> igVars;
};
using TDynImageProcesses = std::vector<TImageProcess>;

struct TImageEffect {
  std::string ieName;
  TShapeStates ieStates;
  TBitmap* ieThumbBmp = nullptr;  // owned by the record's holder
  TDynImageProcesses ieImagePrcs;
};
using PImageEffect = TImageEffect*;

struct TRastSprite {
  std::string rsFullFileName;
  std::string rsName;
  TBitmap* rsBmp = nullptr;  // owned by the record's holder
};
using PRastSprite = TRastSprite*;

// ---- Neighbourhood callbacks ----

using T3x3BGR24Func = std::function<TBGR24(const TDynBGR24s& aBgr24s)>;
using T3x3BGR32Func = std::function<RGBQUAD(const TDynBGR32s& aBgr32s)>;
using T3x3IntFunc = std::function<uint8_t(const TDynIntegers& aColorIds)>;

// ---- Patterns ----

struct TPatternData {
  std::string pdName;
  TBitmap* pdBmp = nullptr;
  TRect pdImgMinMax{0, 0, 0, 0};
  TPatternType pdPatternTp = pTImage;
  TVecPoint* pdR2vPxlsHead = nullptr;
  TVecPoint* pdR2vPxlsTail = nullptr;
  void* pdPR2vBlobsGroup = nullptr;
  TFPoint pdCXY{};
  TShapeStates pdStates;
  TFPoint pdAnchorXY{};
  TFLine pdSkeleton{};
  double pdSkeletonDegree = 0;
  TFRect pdCalibratedMinMax{};
  double pdArea = 0;
  TColor pdBlobColor = 0;
  double pdMatchScore = 0;
  uint32_t pdUniqueID = 0;
  TFPoint pdGlobalCXY{};
  TFPoint pdGlobalMachCXY{};
  TFPoint pdFindMachXY{};
  int32_t pdFoundPatternCount = 0;
  TList* pdMovingXYLst = nullptr;
  TFPoint pdFindXY{};
  TFPoint pdLastXY{};
  double pdFindDegree = 0;
  double pdLastDegree = 0;
  TFPoint pdSkeletonNormal{};
  TList* pdCornersLst = nullptr;
  double pdCalibratedAreaRatio = 0;
  int32_t pdConvexPointNum = 0;
  int32_t pdConcavePointNum = 0;
  int32_t pdDummyInteger = 0;
  int32_t pdDummyInteger1 = 0;
  double pdDummyFloat = 0;
  union {
    double pdCircleRad;
    TFLine pdCornerLines[2];
  };
  TPatternData() : pdCornerLines{} {}
};

// ---- Views and image transforms ----

// How an image is placed into the real plane.
struct TImageTransform {
  int32_t ImgRotMrCX;
  int32_t ImgRotMrCY;
  float ImgScaleX;
  float ImgScaleY;
  float ImgZRotateDegree;
  int32_t ImgMirrorX;  // 32-bit Boolean
  int32_t ImgShiftX;
  int32_t ImgShiftY;
};
using PImageTransform = TImageTransform*;
static_assert(sizeof(TImageTransform) == 32);

// ---- Name tables ----

extern const std::array<std::string, ImageProcessModeCount> ImageProcessModeNames;
extern const std::array<std::string, 5> ImageTransformNames;
