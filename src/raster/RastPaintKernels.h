#pragma once
// Painter internals shared by RastPaintKernels.cpp, RastPaintAlpha.cpp and RastPaintImage.cpp: pixel
// blocks, the four view cases and the mapping from canvas pixels to image pixels. Not for other modules.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "raster/RastPaint.h"

namespace rastpaint {

// The four ways a canvas pixel finds its image pixel.
enum TViewCase : uint8_t { vcPlain, vcRotatedView, vcTransform, vcTransformRotatedView };

// The case for a view and an optional transform (a transform without transform data counts as none).
TViewCase ChooseViewCase(const TRastView& aView, const TImageTransform* pImgTransform);

// The view to paint with: when the painter merges transforms, aView with the transform folded in, and
// pImgTransform is then cleared.
TRastView FoldTransform(const TRastPainter& aPainter, const TRastView& aView, const TImageTransform*& pImgTransform);

// Calls aFn(std::integral_constant<int, n>{}) for n = aBytes in 0..4 (bytes per pixel); nothing else.
template <class TFn>
void ByBytes(int32_t aBytes, TFn&& aFn) {
  switch (aBytes) {
    case 0: aFn(std::integral_constant<int, 0>{}); break;
    case 1: aFn(std::integral_constant<int, 1>{}); break;
    case 2: aFn(std::integral_constant<int, 2>{}); break;
    case 3: aFn(std::integral_constant<int, 3>{}); break;
    case 4: aFn(std::integral_constant<int, 4>{}); break;
  }
}

// A pixel block; Row(y) is picture row y (0 the top) whatever the memory order.
struct TBlock {
  uint8_t* Scan0 = nullptr;
  int32_t RowBytes = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BytesPerPixel = 0;  // 0 for 1 bit
  bool UpWard = false;

  uint8_t* Row(int32_t y) const { return Scan0 + int64_t(UpWard ? Height - 1 - y : y) * RowBytes; }
  // Memory step from picture row y to y + 1.
  int64_t RowStep() const { return UpWard ? -int64_t(RowBytes) : int64_t(RowBytes); }
  // Set, with sides of at least 1 and a stride that holds a row.
  bool Valid() const;
};

TBlock MakeBlock(const void* aScan0, int32_t aRowBytes, int32_t aWidth, int32_t aHeight, int32_t aBytesPerPixel,
                 bool aUpWard);

// Which image pixel lies under each canvas pixel of the canvas rectangle, one canvas row at a time.
// The column tables are process-wide scratch: one mapping at a time.
class TPaintMapping {
 public:
  // False when nothing is to be painted: an empty canvas rectangle, a scale that is not positive.
  bool Setup(TRastPainter& aPainter, TViewCase aCase, const TRastView& aView, const TImageTransform* pImgTransform,
             int32_t CnvWidth, int32_t CnvHeight, int32_t ImgWidth, int32_t ImgHeight);

  // The canvas rectangle, inclusive.
  int32_t MinX = 0, MinY = 0, MaxX = -1, MaxY = -1;

  // Maps canvas row y. Afterwards Cols[i] is the image column of canvas column MinX + i, or -1 where
  // the pixel is not painted; its image row is Rows[i] when Rows is set, else Row. False when nothing
  // of the row is painted.
  bool MapRow(int32_t y);
  const int32_t* Cols = nullptr;
  const int32_t* Rows = nullptr;
  int32_t Row = -1;

  // In the plain case: the canvas columns as runs whose image columns follow each other (1:1 zoom
  // gives one run per row); empty when the runs are too short to pay.
  struct TColumnRun {
    int32_t Index, Count, FirstCol;
  };
  std::vector<TColumnRun> Runs;

 private:
  // Canvas (x, y) mirrored and turned back about the canvas centre as the view says.
  void TurnBack(int32_t x, int32_t y, double& nx, double& ny) const;
  // TurnBack of every canvas pixel of row y into FTurnX, FTurnY.
  void TurnBackRow(int32_t y);
  // A real point (after the transform's shift and mirror) turned back and scaled into the image;
  // false outside it.
  bool TransformToImage(double rx, double ry, int32_t& c, int32_t& r) const;
  // Fills Runs from the n entries of Cols.
  void FindColumnRuns(int32_t n);

  TViewCase FCase = vcPlain;
  TRastView FView;
  TImageTransform FTransform{};
  int32_t FImgW = 0, FImgH = 0;
  double FScale = 1;
  bool FMirror = false, FRotated = false;
  double FViewCos = 1, FViewSin = 0;   // of -ViewDegree
  double FImgCos = 1, FImgSin = 0;     // of -ImgZRotateDegree
  int32_t FRowLo = 0;                  // first entry of FRowTable
  std::vector<int32_t> FRowTable;      // image row of canvas rows FRowLo.., rotated view
  std::vector<int32_t> FCols, FRows;   // one row's result
  std::vector<double> FTurnX, FTurnY;  // one row turned back
};

// An operation that copies pixels of RunBytes bytes unchanged declares it: runs of following image
// columns are then copied whole.
template <class TOp>
constexpr int32_t RunBytesOf() {
  if constexpr (requires { TOp::RunBytes; })
    return TOp::RunBytes;
  else
    return 0;
}

// Runs aOp(canvasPixel, imageRow, c, r, x) for every painted canvas pixel: canvasPixel points at canvas
// column x (at the row's start for a 1-bit canvas), imageRow at image row r, c is the image column.
template <class TOp>
void PaintMapped(TPaintMapping& aMap, const TBlock& aCnv, const TBlock& aImg, TOp&& aOp) {
  constexpr int32_t runBytes = RunBytesOf<std::remove_cvref_t<TOp>>();
  const int32_t cbpp = aCnv.BytesPerPixel;
  const int32_t n = aMap.MaxX - aMap.MinX + 1;
  for (int32_t y = aMap.MinY; y <= aMap.MaxY; ++y) {
    if (!aMap.MapRow(y)) continue;
    uint8_t* d = aCnv.Row(y) + int64_t(aMap.MinX) * cbpp;
    const int32_t* cols = aMap.Cols;
    if (runBytes > 0 && !aMap.Rows && !aMap.Runs.empty()) {
      const uint8_t* src = aImg.Row(aMap.Row);
      for (const TPaintMapping::TColumnRun& run : aMap.Runs)
        std::memcpy(d + int64_t(run.Index) * runBytes, src + int64_t(run.FirstCol) * runBytes,
                    size_t(run.Count) * size_t(runBytes));
    } else if (!aMap.Rows) {
      const int32_t r = aMap.Row;
      const uint8_t* src = aImg.Row(r);
      for (int32_t i = 0; i < n; ++i, d += cbpp)
        if (cols[i] >= 0) aOp(d, src, cols[i], r, aMap.MinX + i);
    } else {
      const int32_t* rows = aMap.Rows;
      for (int32_t i = 0; i < n; ++i, d += cbpp)
        if (cols[i] >= 0) aOp(d, aImg.Row(rows[i]), cols[i], rows[i], aMap.MinX + i);
    }
  }
}

// ---- Opaque kernels (RastPaintKernels.cpp) ----
// The colour-copy family; aTable expands 8-bit images (the colour-table family passes its own).
void PaintCopy(TRastPainter& aPainter, TViewCase aCase, const TRastView& aView, const TImageTransform* pImgTransform,
               const TBlock& aCnv, const TBlock& aImg, const TColorTable& aTable);
// The 1-bit family: aImg.BytesPerPixel is 0; a canvas of 0 bytes per pixel is 1-bit.
void PaintBits(TRastPainter& aPainter, TViewCase aCase, const TRastView& aView, const TImageTransform* pImgTransform,
               const TBlock& aCnv, const TBlock& aImg);
// ---- Alpha kernels (RastPaintAlpha.cpp) ----
// An 8-bit image through aTable into a 32-bit canvas, blue, green and red blended with aAlpha.
void PaintAlpha8(TRastPainter& aPainter, TViewCase aCase, const TRastView& aView, const TImageTransform* pImgTransform,
                 const TBlock& aCnv, const TBlock& aImg, const TColorTable& aTable, uint8_t aAlpha);

// Raw bytes of equal-sized pixels through the view's scale and centre only (no rotation, no mirror).
void PaintRawUnrotated(TRastPainter& aPainter, const TRastView& aView, const TBlock& aCnv, const TBlock& aImg);

}  // namespace rastpaint
