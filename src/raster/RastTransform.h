#pragma once
// The raster transformer: changes the geometry of whole bitmaps. This module holds the sizing
// operations: nearest-neighbour resizing to a size or by a scale, stretching of 8- and 24-bit images
// through row arrays, power-of-two sizing for textures and two-colour masks.
#include <cstdint>

#include "math2d/M2dTypeDefine.h"
#include "platform/EnumSet.h"
#include "raster/RastTypeDefine.h"
#include "utility/ServiceTemplate.h"

// Mirror left-right (bit 0) and top-bottom (bit 1).
enum TFlip : uint8_t { flpX, flpY };
using TFlips = TEnumSet<TFlip>;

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
  // (src as a copy) and dest gets its format back, also when an error passes (when the memory lets it;
  // dest is whole either way). src never changes. False for nil or empty bitmaps.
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
  // indices). Errors are swallowed and leave abmp as it was; false then (an empty bitmap has nothing
  // to resize: true).
  bool RegularBitmap_PowerOf2(TBitmap* abmp);
  // Background pixels white, all others black, in bmp's size and format; maskBmp is created when nil.
  void GetMaskBitmap(TBitmap* bmp, TColor BackgroundColor, TBitmap*& maskBmp);

  // ---- Canvas size, crop, flip and turns (RastTransformRotate.cpp) ----
  // Turns are inverse mappings, nearest neighbour: every destination pixel looks up one source pixel.
  // Angles are degrees, positive counter-clockwise on the screen; the default centre is (w div 2, h div 2).
  // Crops abmp in place to the rectangle clipped to the image on all four sides; false (abmp as it was)
  // for an empty bitmap or an empty clipped rectangle.
  bool BmpCrop(TBitmap* abmp, int32_t left, int32_t top, int32_t Width, int32_t Height);
  // Mirrors in place; 8, 24 and 32-bit images in their own format (palette indices and fourth bytes
  // kept), others through 24 bits and back. False for an empty set, an empty or a too wide bitmap.
  bool BmpFlip(TBitmap* abmp, TFlips FlipXY);
  // Any angle, 8, 24 or 32 bits, src and dst of the same size (dst first takes src's format): dst is filled
  // with aClrBackground and every pixel whose source lies inside is turned in. False for an angle of 0,
  // another format or different sizes. *pCXY, when given, is the centre.
  bool BmpRotate(TBitmap* src, TBitmap* dst, double ccwRotateDegree, TColor aClrBackground, const TPoint* pCXY);
  // Whole degrees about CXY, pf24bit only; nBmp takes oBmp's size and format, pixels from outside are
  // black. 0 and 360 copy oBmp into nBmp and give false.
  bool BmpRotate(TBitmap* oBmp, TBitmap* nBmp, TPoint CXY, int32_t rotDeg);
  // Whole degrees about the centre; with AutoExpand onto a canvas widened to the turned image (margins of
  // the widened canvas white, the rest the turn leaves black).
  bool BmpRotate(TBitmap* obmp, TBitmap* nBmp, int32_t RotDeg, bool AutoExpand);
  // In place: the whole-degree turn about CXY; the any-angle turn about the centre on black.
  bool BmpRotate(TBitmap* aBmp, TPoint CXY, int32_t rotDeg);
  bool BmpRotate(TBitmap* aBmp, int32_t rotDeg);
  // Whole degrees onto a canvas that holds the whole turned image and the unturned rectangle, the rest in
  // FCanvasFillColor; nBmp becomes pf24bit, obmp keeps its format. 0 and 360 copy and give false.
  bool BmpRotateExpand(TBitmap* obmp, TBitmap* nBmp, int32_t RotDeg);
  bool BmpRotateExpand(TBitmap* aBmp, int32_t RotDeg);
  // The pixels BmpRotateExpand could not work on in its last run (reported once per run).
  int32_t FRotateFailedPixels = 0;
  // Places src unscaled at an anchor on dst (its size kept, its format set to src's), the rest filled
  // with the background; parts outside dst are cut. False for an empty src or dst.
  bool BmpCanvasResize(TBitmap* src, TBitmap* dst, TM2dAlign align, TColor aClrBackground);
  // The same onto nBmp sized newWidth x newHeight (format unchanged); white without a colour. False for an
  // empty oBmp, a nil nBmp or a side below 1.
  bool ResizeCanvas(TBitmap* oBmp, TBitmap* nBmp, int32_t newWidth, int32_t newHeight, TBmpAlign align,
                    TColor aBackColor);
  bool ResizeCanvas(TBitmap* oBmp, TBitmap* nBmp, int32_t newWidth, int32_t newHeight, TBmpAlign align);

  // ---- Warps (RastTransformWarp.cpp): 8-bit (indices) and 24-bit images, nearest neighbour ----
  // With pBackColor nBmp starts as oBmp's size and format filled with *pBackColor, else as a copy of oBmp.
  // Grid: node [i][j] at pixel (j * aGridXPixels, i * aGridYPixels) holds a displacement (X right, Y
  // down) interpolated bilinearly inside each cell; a displacement (dx, dy) moves the content by it.
  // False (nBmp untouched) for a nil or empty oBmp, a nil nBmp, another format, fewer than 2 x 2 nodes,
  // a row shorter than row 0, or a cell size below 1.
  bool ImageWarp01_TBitmap(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aGridTable, int32_t aGridXPixels,
                           int32_t aGridYPixels, const TColor* pBackColor);
  bool ImageWarp01_TBitmap24(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aGridTable, int32_t aGridXPixels,
                             int32_t aGridYPixels, const TColor* pBackColor);
  bool ImageWarp01_TBitmap8(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aGridTable, int32_t aGridXPixels,
                            int32_t aGridYPixels, const TColor* pBackColor);
  // Per pixel: entry [y][x] is the offset from destination (x, y) to its source. False (nBmp untouched)
  // as above, or when the table has fewer than h rows or a row shorter than w.
  bool ImageWarp_TBitmap(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aImageOffsets, const TColor* pBackColor);
  bool ImageWarp_TBitmap24(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aImageOffsets, const TColor* pBackColor);
  bool ImageWarp_TBitmap8(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aImageOffsets, const TColor* pBackColor);
  // (aGridNY + 1) x (aGridNX + 1) nodes; a refused call leaves the table as it was. Diamond and ellipse
  // need at least 2 x 2 cells; random at least 1 x 1 and a finite strength of 0 or more, and draws from the
  // process-wide generator (RandomValue).
  bool CreateWarpGridTable_Diamond(TDynDynPoints& aGridTable, int32_t aGridNX, int32_t aGridNY, int32_t aImgWidth,
                                   int32_t aImgHeight);
  bool CreateWarpGridTable_Ellipse(TDynDynPoints& aGridTable, int32_t aGridNX, int32_t aGridNY, int32_t aImgWidth,
                                   int32_t aImgHeight);
  bool CreateWarpGridTable_Random(TDynDynPoints& aGridTable, int32_t aGridNX, int32_t aGridNY, int32_t aImgWidth,
                                  int32_t aImgHeight, double aStrength);

 private:
  TRastTransformer() = default;
  ~TRastTransformer() = default;
};

void RastTransformStartup();
void RastTransformShutdown();
