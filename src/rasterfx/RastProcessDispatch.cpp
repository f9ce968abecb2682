// Stored image operations: the dispatcher, record names and variable counts.
#include <array>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/Bitmap.h"
#include "platform/Errors.h"
#include "platform/Rounding.h"
#include "raster/RastFilt.h"
#include "raster/RastGVariable.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastSFX.h"
#include "rasterio/QelGifImage.h"

namespace {

// A variable as a 64-bit integer: unset 0, reals rounded to nearest (ties to even); a filter box
// cannot be read so.
int64_t VarInt64(const TImageProcessVar& v) {
  // The lambda names int64_t as its return type because every alternative must yield the same
  // type; the filter box branch returns nothing and leaves by exception instead.
  return std::visit(
      [](const auto& x) -> int64_t {
        using T = std::decay_t<decltype(x)>;
        // A slot that was left unset therefore acts as a parameter of 0 and does not raise an
        // error.
        if constexpr (std::is_same_v<T, std::monostate>)
          return 0;
        else if constexpr (std::is_same_v<T, bool>)
          return x ? 1 : 0;
        else if constexpr (std::is_same_v<T, double>)
          return RoundToInt64(x);
        else if constexpr (std::is_same_v<T, TRasFilterBox>)
          throw EConvertError("Could not convert variant to integer");
        else
          return int64_t(x);
      },
      v);
}

// As a 32-bit integer; a narrower parameter then keeps the low bits (uint8_t(VarInt(v)) and so on).
int32_t VarInt(const TImageProcessVar& v) {
  // Reals are rounded straight to 32 bits here and do not pass through VarInt64.
  if (const double* d = std::get_if<double>(&v)) return RoundToInt32(*d);
  // The unsigned casts keep the low 32 bits by modular arithmetic: 4294967301 (2^32 + 5) becomes
  // 5.
  return int32_t(uint32_t(uint64_t(VarInt64(v))));
}
// Nothing is clamped: 300 becomes 44 and -1 becomes 255, while a real 2.5 is first rounded to 2.
uint8_t VarByte(const TImageProcessVar& v) { return uint8_t(VarInt(v)); }
// The sign comes from bit 15 of the low half, so 40000 reads as -25536 and -20 stays -20.
int16_t VarInt16(const TImageProcessVar& v) { return int16_t(VarInt(v)); }
uint16_t VarWord(const TImageProcessVar& v) { return uint16_t(VarInt(v)); }

// Reals are compared with zero before any rounding, so 0.3 is true although VarInt64 would give 0
// for it. A filter box reaches VarInt64 and throws.
bool VarBool(const TImageProcessVar& v) {
  if (std::holds_alternative<std::monostate>(v)) return false;
  if (const bool* b = std::get_if<bool>(&v)) return *b;
  if (const double* d = std::get_if<double>(&v)) return *d != 0.0;
  return VarInt64(v) != 0;
}

// Indexed by main mode, then by sub-mode, so each list must keep the order of its enumeration.
// Main modes without a list stay empty, which GetImageEffectName takes to mean that no suffix is
// wanted.
const std::array<std::vector<const char*>, ImageProcessModeCount>& SubModeNames() {
  // Built once, on the first call, and then shared; callers get a reference that stays valid until
  // the program ends.
  static const std::array<std::vector<const char*>, ImageProcessModeCount> names = [] {
    std::array<std::vector<const char*>, ImageProcessModeCount> n;
    n[ipGray] = {"gmDichotomy", "gmGrayScale", "gmGrayLevel", "gmGrayInterval", "gmGrayWeight"};
    n[ipSetRGB] = {"srAdd", "srDelete", "srExtract", "srSmooth", "srAverage"};
    n[ipBriCtrSat] = {"bcsBrightness", "bcsContrast", "bcsSaturation"};
    n[ipReduceColor] = {"rcPalette", "rcPosterize"};
    n[ipMeanMedian] = {"mmMean", "mmMedian", "mmMin", "mmMax"};
    n[ipPixel] = {"pmPixelize", "pmNoise", "pmMosaic"};
    n[ipEroDilation] = {"edErosion", "edDilation"};
    n[ipBlur] = {"bmGaussian", "bmSplit"};
    n[ipSFX] = {"smSkeleton", "smRipple", "smFishEye", "smOutline", "smTwist", "smMelt", "smShear"};
    n[ipPixelFormat] = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                        "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};
    return n;
  }();
  return names;
}

}  // namespace

// Runs one stored operation on aBmp in place. The main mode picks the case, the sub-mode picks the
// variant, and igVars supplies the parameters by position. False means an empty bitmap, a refused
// format, an unknown mode or a failed operation; a filter box stored where a number is expected
// throws EConvertError instead. Only ipDifference uses aBmp2.
bool TRastProcessor::ImageProcess0(TBitmap* aBmp, TImageProcess aImgPrc, TBitmap* aBmp2, TRect* pValidMinMax) {
  if (RastQueryer->IsEmpty(aBmp)) return false;
  const TPixelFormat format = aBmp->PixelFormat();
  // This test comes before the switch, so it binds ipPixelFormat too: a 16-bit bitmap is refused
  // even when the operation is a conversion to 24 bits.
  if (format != pf1bit && format != pf8bit && format != pf24bit && format != pf32bit) return false;
  // Must precede the switch, since ipFilterBox reads its source from this copy while it writes
  // into aBmp. The scratch bitmap is shared, so each call that gets this far overwrites what the
  // last one left there.
  RastManager->CopyTBitmap(aBmp, RastScratchBmp2);
  const auto& v = aImgPrc.igVars;
  const uint8_t sub = aImgPrc.igSubMode;
  TRect* r = pValidMinMax;
  switch (aImgPrc.igMainMode) {
    case ipFilterBox: {
      // get_if gives null when slot 0 holds another type, and the case then returns false without
      // running the filter.
      const TRasFilterBox* box = std::get_if<TRasFilterBox>(&v[0]);
      return box && RastFilter->FilterBox_TBitmap(RastScratchBmp2, *box, VarByte(v[1]), aBmp, r);
    }
    case ipGray:
      switch (sub) {
        case gmDichotomy: return Dichotomy_TBitmap(aBmp, VarByte(v[0]), r, nullptr, false);
        case gmGrayScale: return GrayScale_TBitmap(aBmp, gsRGB, r, nullptr);
        case gmGrayLevel: return GrayLevelize_TBitmap(aBmp, VarByte(v[0]), gsRGB, r, nullptr);
        case gmGrayInterval: return GrayInterval_TBitmap(aBmp, VarByte(v[0]), VarByte(v[1]), r, nullptr);
        case gmGrayWeight: return GrayScaleWeight_TBitmap(aBmp, 0.5, r, nullptr);
        default: return false;
      }
    case ipSetRGB:
      switch (sub) {
        // The amounts are read as signed 16-bit values so that they can be negative: -20 would
        // turn into 236 if read as a byte.
        case srAdd: return AddRGB_TBitmap(aBmp, VarInt16(v[0]), VarInt16(v[1]), VarInt16(v[2]), r, nullptr);
        case srDelete:
          return DeleteRGB_TBitmap(aBmp, VarByte(v[0]), VarByte(v[1]), VarByte(v[2]), VarByte(v[3]), VarByte(v[4]),
                                   VarByte(v[5]), r, nullptr);
        case srExtract:
          return ExtractRGB_TBitmap(aBmp, VarByte(v[0]), VarByte(v[1]), VarByte(v[2]), VarByte(v[3]), VarByte(v[4]),
                                    VarByte(v[5]), r, nullptr);
        case srSmooth: return RGBSmooth_TBitmap(aBmp, VarByte(v[0]), r, nullptr);
        case srAverage: return SetAverageRGB_TBitmap(aBmp, VarByte(v[0]), VarByte(v[1]), VarByte(v[2]), r, nullptr);
        default: return false;
      }
    case ipColorLevel: return ColorLevelize_TBitmap(aBmp, VarByte(v[0]), r, nullptr);
    case ipBriCtrSat: {
      // All three run on the same image whatever the first ones gave.
      const bool b = Brightness_TBitmap(aBmp, VarInt16(v[0]), r, nullptr);
      const bool c = Contrast_TBitmap(aBmp, VarInt16(v[1]), r, nullptr);
      const bool s = Saturation_TBitmap(aBmp, VarInt16(v[2]), r, nullptr);
      // The three results are kept apart so that && cannot skip a step. On false, aBmp may already
      // carry the changes of the steps that succeeded.
      return b && c && s;
    }
    case ipReduceColor:
      switch (sub) {
        case rcPalette: {
          int32_t count = VarInt(v[0]);
          // The reduced image is a new bitmap owned by this scope. Its content is assigned to
          // aBmp, so the caller keeps the same object, and the temporary is freed on return.
          std::unique_ptr<TBitmap> reduced = ReduceColorsToPalette(aBmp, count, nullptr);
          if (!reduced) return false;
          aBmp->Assign(reduced.get());
          return true;
        }
        case rcPosterize:
          // The channel selection comes from the record's own igRGBChannels field and not from
          // igVars, so it is not among the four variables counted for rcPosterize.
          return Posterize_TBitmap(aBmp, aImgPrc.igRGBChannels, VarByte(v[0]), VarByte(v[1]), VarByte(v[2]),
                                   VarBool(v[3]), r, nullptr);
        default: return false;
      }
    case ipMeanMedian: {
      TBitmap copy;
      // The source has to be a separate bitmap: each result depends on neighbouring pixels, which
      // would already be altered if aBmp were both read and written.
      RastManager->CopyTBitmap(aBmp, &copy);
      return MeanMedian_TBitmap(&copy, aBmp, TMeanMedianMode(sub), VarInt(v[0]), r, nullptr);
    }
    case ipPixel:
      switch (sub) {
        case pmPixelize: return Pixelize_TBitmap(aBmp, VarInt(v[0]), r, nullptr);
        case pmNoise: return Noise_TBitmap(aBmp, VarByte(v[0]), r, nullptr);
        case pmMosaic: return Mosaic_TBitmap(aBmp, VarInt(v[0]), r, nullptr);
        default: return false;
      }
    case ipEroDilation:
      switch (sub) {
        case edErosion: return Erosion_TBitmap(aBmp, VarInt(v[0]), r, nullptr);
        case edDilation: return Dilation_TBitmap(aBmp, VarInt(v[0]), r, nullptr);
        default: return false;
      }
    case ipInvert: return Invert_TBitmap(aBmp, r, nullptr);
    case ipBlur:
      switch (sub) {
        // Going through 64 bits keeps the upper half of the unsigned range: a real 3000000000
        // arrives intact, although it does not fit int32_t.
        case bmGaussian: return GaussianBlur_TBitmap(aBmp, uint32_t(uint64_t(VarInt64(v[0]))), r, nullptr);
        case bmSplit: return SplitBlur_TBitmap(aBmp, uint32_t(uint64_t(VarInt64(v[0]))), r, nullptr);
        default: return false;
      }
    case ipSFX:
      switch (sub) {
        case smSkeleton: {
          // The skeleton is drawn from a two-level image, so aBmp is split at the fixed level 125
          // first.
          Dichotomy_TBitmap(aBmp, 125, r, nullptr, false);
          TColor canvas = TColor(0xFFFFFFFFu);
          return RastSFXer->Skeleton_TBitmap(aBmp, &canvas, r);
        }
        case smRipple: return RastSFXer->Ripple_TBitmap(aBmp, VarByte(v[0]), VarByte(v[1]), r);
        case smFishEye: return RastSFXer->FishEye_TBitmap(aBmp, VarByte(v[0]), r);
        case smOutline: return RastSFXer->Outline_TBitmap(aBmp, r);
        case smTwist: return RastSFXer->Twist_TBitmap(aBmp, VarByte(v[0]), r);
        // The melt mode is fixed to mmSine; a stored operation can vary only the two numbers.
        case smMelt: return RastSFXer->Melt_TBitmap(aBmp, VarByte(v[0]), VarByte(v[1]), mmSine, r);
        case smShear:
          return RastSFXer->Shear_TBitmap(aBmp, VarByte(v[0]), VarByte(v[1]), TShearSet{stHorizontal, stVertical}, r);
        default: return false;
      }
    case ipDifference: {
      // Difference_TBitmap needs somewhere to put its measure; the value is dropped here and only
      // the success flag goes back.
      double differ = 0;
      return Difference_TBitmap(aBmp, aBmp2, differ, VarByte(v[0]), VarByte(v[1]), VarByte(v[2]), nullptr, nullptr, r,
                                nullptr, true);
    }
    case ipDetectSkin:
      // The last two limits are read as words, so 300 passes unchanged where VarByte would cut it
      // to 44.
      return ExtractSkinColor_TBitmap(aBmp, VarByte(v[0]), VarByte(v[1]), VarWord(v[2]), VarWord(v[3]), r, nullptr);
    case ipFillHole: return FillHole_TBitmap(aBmp, 0, 0xFFFFFF, r, nullptr);
    case ipPixelFormat:
      // The sub-mode is itself the target format, so it is checked before the cast; a larger
      // number would give a value outside the enumeration.
      if (sub > pfCustom) return false;
      aBmp->SetPixelFormat(TPixelFormat(sub));
      return true;
    case ipRgbSegment: {
      int32_t colours = 0;
      return ColorSegment_TBitmap(aBmp, VarInt16(v[0]), VarInt16(v[1]), VarInt16(v[2]), colours, TColorSegmentMode(sub),
                                  r, nullptr);
    }
    default: return false;  // ipNone, ipAlphaValue
  }
}

// With igName "Soft", ipBlur and sub-mode 1 the result is "Soft-bmSplit"; with sub-mode 7 it is
// "Soft-7".
void TRastProcessor::GetImageEffectName(const TImageProcess& aImgPRc, std::string& aName) {
  aName = aImgPRc.igName;
  // Keeps an out-of-range main mode from indexing past the table; such a record shows its plain
  // name.
  if (aImgPRc.igMainMode >= ImageProcessModeCount) return;
  const auto& names = SubModeNames()[aImgPRc.igMainMode];
  if (names.empty()) return;
  // A sub-mode beyond its enumeration shows as its number.
  aName += "-";
  aName += aImgPRc.igSubMode < names.size() ? std::string(names[aImgPRc.igSubMode]) : std::to_string(aImgPRc.igSubMode);
}

int32_t TRastProcessor::VariableCount_TIImageProcess(const TImageProcess& aImgPrc) {
  // Takes the count at the sub-mode's position, so each list below follows its enumeration's
  // order. For ipSFX, sub-mode 1 gives 2, and a sub-mode past the end, such as 9, gives 1.
  auto pick = [&](std::initializer_list<int32_t> counts) {
    return aImgPrc.igSubMode < counts.size() ? counts.begin()[aImgPrc.igSubMode] : 1;
  };
  switch (aImgPrc.igMainMode) {
    case ipFilterBox: return 2;
    case ipGray: return pick({1, 1, 1, 2, 1});
    case ipSetRGB: return pick({3, 6, 6, 1, 3});
    case ipReduceColor: return pick({1, 4});
    case ipPixel: return pick({1, 1, 0});
    case ipInvert: return 0;
    case ipSFX: return pick({1, 2, 1, 0, 1, 2, 2});
    case ipDifference: return 3;
    case ipDetectSkin: return 4;
    case ipFillHole: return 0;
    case ipRgbSegment: return 2;
    default: return 1;  // ipNone, ipColorLevel, ipBriCtrSat, ipMeanMedian, ipEroDilation, ipBlur, ipPixelFormat, ...
  }
}
