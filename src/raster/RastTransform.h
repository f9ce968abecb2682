#pragma once
// The raster transformer: changes the geometry of whole bitmaps. This module holds the sizing
// operations: nearest-neighbour resizing to a size or by a scale, stretching of 8- and 24-bit images
// through row arrays, power-of-two sizing for textures and two-colour masks.
#include <cstdint>

#include "raster/RastTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TAbstractRastTransformer {
 protected:
  virtual ~TAbstractRastTransformer() = default;
};

class TRastTransformer;
extern TRastTransformer* RastTransformer;

class TRastTransformer : public TAbstractRastTransformer, public TService<TRastTransformer, &RastTransformer> {
  RV_SERVICE(TRastTransformer, RastTransformer)

 public:
  static constexpr const char* UnitName = "RastTransform";

  // The colour painted outside a turned image; black unless a caller sets it.
  TColor FCanvasFillColor = 0;

  // Nearest-neighbour resample of src into dest's current size. Bitmaps of the same byte-aligned format
  // are resampled in that format (alpha and palette indices kept); otherwise both go through 24 bits
  // and get their formats back, also when an error passes. False for nil or empty bitmaps.
  bool BmpResizeEX(TBitmap* src, TBitmap* dest);
  bool BmpResize(TBitmap* src, TBitmap* dest) { return BmpResizeEX(src, dest); }
  // Sizes nBmp to w x h and resamples; any error inside gives false. A side of 0 or less is refused
  // before nBmp is touched.
  bool BmpResize(TBitmap* obmp, TBitmap* nBmp, int32_t w, int32_t h);
  // New size Round(side * Scale), ties to even; a size beyond 32 bits raises ERangeError first.
  bool BmpResize(TBitmap* obmp, TBitmap* nBmp, double Scale);
  // In place, through a copy; on failure the image is as it was.
  bool BmpResize(TBitmap* aBmp, int32_t w, int32_t h);
  bool BmpResize(TBitmap* aBmp, double Scale);
  // Stretch into dst's size for pf8bit (indices only) and pf24bit sources; dst first takes src's format.
  bool BmpStretch(TBitmap* src, TBitmap* dst);
  // The nearer power of two (a tie goes to the larger); 1 for sizes of 1 or less; above 2^30 raises
  // EIntOverflow.
  int32_t NearestPowerOf2(int32_t a);
  // Resizes abmp in place to power-of-two sides, keeping its pixel format (and so its alpha or
  // indices). Errors are swallowed and leave abmp as it was.
  void RegularBitmap_PowerOf2(TBitmap* abmp);
  // Background pixels white, all others black, in bmp's size and format; maskBmp is created when nil.
  void GetMaskBitmap(TBitmap* bmp, TColor BackgroundColor, TBitmap*& maskBmp);

 private:
  TRastTransformer() = default;
  ~TRastTransformer() = default;
};

void RastTransformStartup();
void RastTransformShutdown();
