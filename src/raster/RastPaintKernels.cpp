// Nearest-neighbour painting: the canvas rectangle, the mapping of canvas pixels to image pixels in
// the four view cases, the opaque pixel copies and the integer-scale painter.
//
// Every canvas pixel of the canvas rectangle is mapped back to the image (inverse mapping); a pixel
// whose image position falls outside the image is not written. Image columns are computed once per
// column into a column table, not once per pixel.
#include "raster/RastPaintKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/Errors.h"
#include "raster/RastViewControl.h"

namespace rastpaint {

namespace {

// Canvas positions a rotation may produce are kept within this range (the range error beyond it).
constexpr int32_t ColumnTableLimit = 5000000;

// A table indexed by canvas column within -ColumnTableLimit..ColumnTableLimit, sized for the range in
// hand (a paint prepares the columns it uses).
template <class T>
class TColumnTable {
 public:
  T* Prepare(int64_t aLo, int64_t aHi) {
    if (aLo < -ColumnTableLimit || aHi > ColumnTableLimit || aLo > aHi) throw ERangeError();
    FLo = int32_t(aLo);
    FHi = int32_t(aHi);
    const size_t n = size_t(aHi - aLo + 1);
    if (FData.size() < n) FData.resize(n);
    return FData.data();
  }
  bool Has(int32_t x) const { return x >= FLo && x <= FHi; }
  T At(int32_t x) const { return FData[size_t(x - FLo)]; }

 private:
  std::vector<T> FData;
  int32_t FLo = 0, FHi = -1;
};

// The image column of each canvas column, and the real x of each canvas column for the transform cases.
TColumnTable<int32_t> PaintColumnTable;
TColumnTable<float> PaintColumnTableF;

// Round to nearest, halves to even, for |v| < 2^51: the sum's last bit is the integer's.
constexpr double kRoundMagic = 6755399441055744.0;  // 1.5 * 2^52
inline int32_t NearestSmall(double v) { return int32_t((v + kRoundMagic) - kRoundMagic); }

// The nearest integer when it lies in 0..aCount-1 (also false for NaN and huge values).
inline bool NearestIndex(double v, int32_t aCount, int32_t& aIndex) {
  if (!(v > -1.0 && v < double(aCount))) return false;
  aIndex = NearestSmall(v);
  return aIndex >= 0 && aIndex < aCount;
}

bool IsZeroDegree(double aDegree) { return M2dQueryer->IsEqual_Float(aDegree, 0); }

}  // namespace

TViewCase ChooseViewCase(const TRastView& aView, const TImageTransform* pImgTransform) {
  const bool turned = !IsZeroDegree(aView.ViewDegree) || aView.ViewMirrorX != 0;
  const bool transform = pImgTransform && RastViewControler->HasTransformData(*pImgTransform);
  if (transform) return turned ? vcTransformRotatedView : vcTransform;
  return turned ? vcRotatedView : vcPlain;
}

TRastView FoldTransform(const TRastPainter& aPainter, const TRastView& aView, const TImageTransform*& pImgTransform) {
  if (!pImgTransform || !aPainter.FMerge_View_Transform) return aView;
  const TImageTransform* t = pImgTransform;
  pImgTransform = nullptr;
  return RastViewControler->Merge_TRastView_TImageTransForm0(*t, aView);
}

bool TBlock::Valid() const {
  if (!Scan0 || Width < 1 || Height < 1 || BytesPerPixel < 0 || BytesPerPixel > 4) return false;
  const int64_t rowUse = BytesPerPixel == 0 ? (int64_t(Width) + 7) / 8 : int64_t(Width) * BytesPerPixel;
  return RowBytes >= rowUse;
}

TBlock MakeBlock(const void* aScan0, int32_t aRowBytes, int32_t aWidth, int32_t aHeight, int32_t aBytesPerPixel,
                 bool aUpWard) {
  return TBlock{static_cast<uint8_t*>(const_cast<void*>(aScan0)), aRowBytes, aWidth, aHeight, aBytesPerPixel, aUpWard};
}

// ---- Mapping ----

bool TPaintMapping::Setup(TRastPainter& aPainter, TViewCase aCase, const TRastView& aView,
                          const TImageTransform* pImgTransform, int32_t CnvWidth, int32_t CnvHeight, int32_t ImgWidth,
                          int32_t ImgHeight) {
  if (CnvWidth < 1 || CnvHeight < 1 || ImgWidth < 1 || ImgHeight < 1) return false;
  FScale = aView.ScaleCanvasDivReal;
  if (!(FScale > 0) || !std::isfinite(FScale)) return false;
  // A transform case without transform data is the plain or rotated-view case.
  const bool transform = pImgTransform && RastViewControler->HasTransformData(*pImgTransform);
  if (!transform && aCase == vcTransform) aCase = vcPlain;
  if (!transform && aCase == vcTransformRotatedView) aCase = vcRotatedView;
  FCase = aCase;
  FView = aView;
  FImgW = ImgWidth;
  FImgH = ImgHeight;
  if (transform) FTransform = *pImgTransform;
  const bool rectOk =
      transform ? aPainter.GetPaintCanvasRectTransform(FTransform, aView, CnvWidth, CnvHeight, ImgWidth, ImgHeight,
                                                       MinX, MinY, MaxX, MaxY)
                : aPainter.GetPaintCanvasRect(aView, CnvWidth, CnvHeight, ImgWidth, ImgHeight, MinX, MinY, MaxX, MaxY);
  if (!rectOk) return false;

  const int32_t n = MaxX - MinX + 1;
  FMirror = aView.ViewMirrorX != 0;
  FRotated = !IsZeroDegree(aView.ViewDegree);
  const double a = DegreeToRadian(aView.ViewDegree);
  FViewCos = std::cos(-a);
  FViewSin = std::sin(-a);
  if (transform) {
    const double t = DegreeToRadian(FTransform.ImgZRotateDegree);
    FImgCos = std::cos(-t);
    FImgSin = std::sin(-t);
  }
  Rows = nullptr;
  if (FCase != vcPlain) {
    FCols.resize(size_t(n));
    FRows.resize(size_t(n));
    Cols = FCols.data();
    Rows = FRows.data();
  }

  // The canvas x range whose columns the rows will look up: the rectangle itself, or the x range of
  // its corners mirrored and turned back by the view.
  int64_t lo = MinX, hi = MaxX;
  if (FCase == vcRotatedView || FCase == vcTransformRotatedView) {
    double minCX = 0, maxCX = 0, minCY = 0, maxCY = 0;
    const int32_t xs[4] = {MinX, MaxX, MaxX, MinX}, ys[4] = {MinY, MinY, MaxY, MaxY};
    for (int i = 0; i < 4; ++i) {
      double x, y;
      TurnBack(xs[i], ys[i], x, y);
      if (i == 0 || x < minCX) minCX = x;
      if (i == 0 || x > maxCX) maxCX = x;
      if (i == 0 || y < minCY) minCY = y;
      if (i == 0 || y > maxCY) maxCY = y;
    }
    if (!(std::fabs(minCX) < ColumnTableLimit + 1.0 && std::fabs(maxCX) < ColumnTableLimit + 1.0 &&
          std::fabs(minCY) < ColumnTableLimit + 1.0 && std::fabs(maxCY) < ColumnTableLimit + 1.0))
      throw ERangeError();
    lo = NearestSmall(minCX);
    hi = NearestSmall(maxCX);
    // Image rows of the turned canvas rows, once per row as the columns are once per column.
    if (FCase == vcRotatedView) {
      FRowLo = NearestSmall(minCY);
      const int32_t rowHi = NearestSmall(maxCY);
      FRowTable.resize(size_t(rowHi - FRowLo + 1));
      for (int32_t y = FRowLo; y <= rowHi; ++y) {
        const int32_t r = RastViewControler->CanvasToRealY(aView, y);
        FRowTable[size_t(y - FRowLo)] = r >= 0 && r < ImgHeight ? r : -1;
      }
    }
  }
  if (FCase == vcPlain || FCase == vcRotatedView) {
    int32_t* tab = PaintColumnTable.Prepare(lo, hi);
    for (int64_t x = lo; x <= hi; ++x) {
      const int32_t c = RastViewControler->CanvasToRealX(aView, int32_t(x));
      tab[x - lo] = c >= 0 && c < ImgWidth ? c : -1;
    }
    if (FCase == vcPlain) {
      Cols = tab;  // prepared from MinX: entry i is column MinX + i
      FindColumnRuns(n);
    }
  } else {
    float* tab = PaintColumnTableF.Prepare(lo, hi);
    for (int64_t x = lo; x <= hi; ++x) {
      double rx = aView.ZCX + double(x - aView.ZCnvCX) / FScale - FTransform.ImgShiftX;
      if (FTransform.ImgMirrorX != 0) rx = 2.0 * FTransform.ImgRotMrCX - rx;
      tab[x - lo] = float(rx);
    }
  }
  return true;
}

void TPaintMapping::FindColumnRuns(int32_t n) {
  Runs.clear();
  for (int32_t i = 0; i < n; ++i) {
    if (Cols[i] < 0) continue;
    if (!Runs.empty() && Runs.back().Index + Runs.back().Count == i &&
        Runs.back().FirstCol + Runs.back().Count == Cols[i])
      ++Runs.back().Count;
    else
      Runs.push_back({i, 1, Cols[i]});
  }
  // Copying runs pays when they are long: at zoom 1 a row is one run.
  if (int64_t(Runs.size()) * 8 > n) Runs.clear();
}

void TPaintMapping::TurnBackRow(int32_t y) {
  const int32_t n = MaxX - MinX + 1;
  FTurnX.resize(size_t(n));
  FTurnY.resize(size_t(n));
  const double cX = FView.ZCnvCX, cY = FView.ZCnvCY;
  if (!FRotated) {
    for (int32_t i = 0; i < n; ++i) {
      const int32_t x = MinX + i;
      FTurnX[size_t(i)] = FMirror ? 2.0 * cX - x : double(x);
      FTurnY[size_t(i)] = y;
    }
    return;
  }
  // The arithmetic of the geometry library's RotateXY, with the row's terms computed once: the same
  // operations in the same order, so the same results as TurnBack.
  const long double c = FViewCos, sn = FViewSin;
  const double dy = y - cY;
  const long double dyS = dy * sn, dyC = dy * c;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = MinX + i;
    const double dx = (FMirror ? 2.0 * cX - x : double(x)) - cX;
    FTurnX[size_t(i)] = static_cast<double>((dx * c - dyS) + cX);
    FTurnY[size_t(i)] = static_cast<double>((dyC + dx * sn) + cY);
  }
}

void TPaintMapping::TurnBack(int32_t x, int32_t y, double& nx, double& ny) const {
  const double xm = FMirror ? 2.0 * FView.ZCnvCX - x : double(x);
  if (FRotated)
    M2dManager->RotateXY(FView.ZCnvCX, FView.ZCnvCY, xm, y, FViewCos, FViewSin, nx, ny);
  else {
    nx = xm;
    ny = y;
  }
}

bool TPaintMapping::TransformToImage(double rx, double ry, int32_t& c, int32_t& r) const {
  double nx, ny;
  M2dManager->RotateXY(FTransform.ImgRotMrCX, FTransform.ImgRotMrCY, rx, ry, FImgCos, FImgSin, nx, ny);
  return NearestIndex(ny / double(FTransform.ImgScaleY), FImgH, r) &&
         NearestIndex(nx / double(FTransform.ImgScaleX), FImgW, c);
}

bool TPaintMapping::MapRow(int32_t y) {
  const int32_t n = MaxX - MinX + 1;
  bool any = false;
  switch (FCase) {
    case vcPlain: Row = RastViewControler->CanvasToRealY(FView, y); return Row >= 0 && Row < FImgH;
    case vcRotatedView:
      TurnBackRow(y);
      for (int32_t i = 0; i < n; ++i) {
        const int32_t ix = NearestSmall(FTurnX[size_t(i)]), iy = NearestSmall(FTurnY[size_t(i)]);
        const int32_t iyIdx = iy - FRowLo;
        const int32_t c = PaintColumnTable.Has(ix) ? PaintColumnTable.At(ix) : -1;
        const int32_t r = iyIdx >= 0 && iyIdx < int32_t(FRowTable.size()) ? FRowTable[size_t(iyIdx)] : -1;
        FCols[size_t(i)] = c >= 0 && r >= 0 ? c : -1;
        FRows[size_t(i)] = r;
        any |= c >= 0 && r >= 0;
      }
      return any;
    case vcTransform: {
      const double ry = FView.ZCY + double(int64_t(y) - FView.ZCnvCY) / FScale - FTransform.ImgShiftY;
      for (int32_t i = 0; i < n; ++i) {
        int32_t c, r;
        const bool in = TransformToImage(PaintColumnTableF.At(MinX + i), ry, c, r);
        FCols[size_t(i)] = in ? c : -1;
        FRows[size_t(i)] = in ? r : -1;
        any |= in;
      }
      return any;
    }
    case vcTransformRotatedView:
      TurnBackRow(y);
      for (int32_t i = 0; i < n; ++i) {
        const double vx = FTurnX[size_t(i)], vy = FTurnY[size_t(i)];
        const int32_t ix = NearestSmall(vx);
        int32_t c = -1, r = -1;
        bool in = PaintColumnTableF.Has(ix);
        if (in) {
          const double ry = FView.ZCY + (vy - FView.ZCnvCY) / FScale - FTransform.ImgShiftY;
          in = TransformToImage(PaintColumnTableF.At(ix), ry, c, r);
        }
        FCols[size_t(i)] = in ? c : -1;
        FRows[size_t(i)] = in ? r : -1;
        any |= in;
      }
      return any;
  }
  return false;
}

// ---- Pixel copies ----

namespace {

// The first CB bytes of an image pixel of IB bytes (8-bit pixels through aTable); a source with fewer
// bytes than the canvas is padded with 0 and, in the fourth byte, 255.
template <int IB, int CB>
struct TCopyOp {
  static constexpr int32_t RunBytes = IB == CB && IB != 1 ? IB : 0;
  const RGBQUAD* Table;
  void operator()(uint8_t* d, const uint8_t* row, int32_t c, int32_t, int32_t) const {
    if constexpr (IB == 1) {
      std::memcpy(d, &Table[row[c]], CB);
    } else if constexpr (IB >= CB) {
      std::memcpy(d, row + int64_t(c) * IB, CB);
    } else {
      uint8_t px[4] = {0, 0, 0, 255};
      std::memcpy(px, row + int64_t(c) * IB, IB);
      std::memcpy(d, px, CB);
    }
  }
};

// Set bits paint white (fourth byte 7F), clear bits black; an 8-bit canvas gets 255 and 0.
constexpr uint8_t OneBitForeColor[4] = {0xFF, 0xFF, 0xFF, 0x7F};
constexpr uint8_t OneBitBackColor[4] = {0, 0, 0, 0};

inline bool ImageBit(const uint8_t* row, int32_t c) { return (row[c >> 3] >> (7 - (c & 7))) & 1; }

template <int CB>
struct TBitOp {
  void operator()(uint8_t* d, const uint8_t* row, int32_t c, int32_t, int32_t x) const {
    const bool bit = ImageBit(row, c);
    if constexpr (CB == 0) {
      // d is the canvas row: only the target bit changes.
      const uint8_t mask = uint8_t(0x80u >> (x & 7));
      d[x >> 3] = bit ? uint8_t(d[x >> 3] | mask) : uint8_t(d[x >> 3] & ~mask);
    } else if constexpr (CB == 1) {
      *d = bit ? 255 : 0;
    } else {
      std::memcpy(d, bit ? OneBitForeColor : OneBitBackColor, CB);
    }
  }
};

template <int B>
struct TRawOp {
  static constexpr int32_t RunBytes = B;
  void operator()(uint8_t* d, const uint8_t* row, int32_t c, int32_t, int32_t) const {
    std::memcpy(d, row + int64_t(c) * B, B);
  }
};

}  // namespace

void PaintCopy(TRastPainter& aPainter, TViewCase aCase, const TRastView& aView, const TImageTransform* pImgTransform,
               const TBlock& aCnv, const TBlock& aImg, const TColorTable& aTable) {
  if (aCnv.BytesPerPixel < 1 || aImg.BytesPerPixel < 1 || !aCnv.Valid() || !aImg.Valid()) return;
  TPaintMapping map;
  if (!map.Setup(aPainter, aCase, aView, pImgTransform, aCnv.Width, aCnv.Height, aImg.Width, aImg.Height)) return;
  ByBytes(aImg.BytesPerPixel, [&](auto ib) {
    ByBytes(aCnv.BytesPerPixel, [&](auto cb) {
      if constexpr (ib > 0 && cb > 0) PaintMapped(map, aCnv, aImg, TCopyOp<ib, cb>{aTable.data()});
    });
  });
}

void PaintBits(TRastPainter& aPainter, TViewCase aCase, const TRastView& aView, const TImageTransform* pImgTransform,
               const TBlock& aCnv, const TBlock& aImg) {
  if (aImg.BytesPerPixel != 0 || !aCnv.Valid() || !aImg.Valid()) return;
  TPaintMapping map;
  if (!map.Setup(aPainter, aCase, aView, pImgTransform, aCnv.Width, aCnv.Height, aImg.Width, aImg.Height)) return;
  ByBytes(aCnv.BytesPerPixel, [&](auto cb) { PaintMapped(map, aCnv, aImg, TBitOp<cb>{}); });
}

void PaintRawUnrotated(TRastPainter& aPainter, const TRastView& aView, const TBlock& aCnv, const TBlock& aImg) {
  if (aCnv.BytesPerPixel != aImg.BytesPerPixel || !aCnv.Valid() || !aImg.Valid()) return;
  TPaintMapping map;
  if (!map.Setup(aPainter, vcPlain, aView, nullptr, aCnv.Width, aCnv.Height, aImg.Width, aImg.Height)) return;
  ByBytes(aImg.BytesPerPixel, [&](auto b) {
    if constexpr (b > 0) PaintMapped(map, aCnv, aImg, TRawOp<b>{});
  });
}

}  // namespace rastpaint

using namespace rastpaint;

// ---- The canvas rectangle ----

namespace {

// The canvas, the view's canvas window and the canvas box of the image, intersected.
bool IntersectCanvasRect(const TRastView& aView, int32_t CnvWidth, int32_t CnvHeight, const TRect& aImageBox,
                         int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) {
  minX = std::max({0, aView.ZCnvMinX, aImageBox.Left});
  minY = std::max({0, aView.ZCnvMinY, aImageBox.Top});
  maxX = std::min({CnvWidth - 1, aView.ZCnvMaxX, aImageBox.Right});
  maxY = std::min({CnvHeight - 1, aView.ZCnvMaxY, aImageBox.Bottom});
  // A single row or column is a rectangle too.
  return minX <= maxX && minY <= maxY;
}

}  // namespace

bool TRastPainter::GetPaintCanvasRect(const TRastView& aView, int32_t CnvWidth, int32_t CnvHeight, int32_t ImgWidth,
                                      int32_t ImgHeight, int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) {
  if (CnvWidth < 1 || CnvHeight < 1 || ImgWidth < 1 || ImgHeight < 1) return false;
  TRect box;
  RastViewControler->RealToCanvasMinMax(aView, 0, 0, ImgWidth - 1, ImgHeight - 1, box.Left, box.Top, box.Right,
                                        box.Bottom);
  return IntersectCanvasRect(aView, CnvWidth, CnvHeight, box, minX, minY, maxX, maxY);
}

bool TRastPainter::GetPaintCanvasRectTransform(const TImageTransform& aImgTransform, const TRastView& aView,
                                               int32_t CnvWidth, int32_t CnvHeight, int32_t ImgWidth, int32_t ImgHeight,
                                               int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) {
  if (!RastViewControler->HasTransformData(aImgTransform))
    return GetPaintCanvasRect(aView, CnvWidth, CnvHeight, ImgWidth, ImgHeight, minX, minY, maxX, maxY);
  if (CnvWidth < 1 || CnvHeight < 1 || ImgWidth < 1 || ImgHeight < 1) return false;
  TRect box;
  RastViewControler->ImageToCanvasMinMax(aImgTransform, aView, 0, 0, ImgWidth - 1, ImgHeight - 1, box.Left, box.Top,
                                         box.Right, box.Bottom);
  return IntersectCanvasRect(aView, CnvWidth, CnvHeight, box, minX, minY, maxX, maxY);
}

// ---- Integer-scale painter ----

void TRastPainter::PaintScan0_Scale(int32_t scaleImgDivCnv, TRastView& getView, void* CnvScan0, int32_t cnvRowBytes,
                                    int32_t CnvWidth, int32_t CnvHeight, const void* ImgScan0, int32_t ImgRowBytes,
                                    int32_t ImgWidth, int32_t ImgHeight, int32_t cnvBytesPerPixel,
                                    int32_t imgBytesPerPixel, bool cnvDIBUpWard, bool ImgDIBUpWard,
                                    const TColorTable* /*p8bitColorTable*/) {
  const TBlock cnv = MakeBlock(CnvScan0, cnvRowBytes, CnvWidth, CnvHeight, cnvBytesPerPixel, cnvDIBUpWard);
  const TBlock img = MakeBlock(ImgScan0, ImgRowBytes, ImgWidth, ImgHeight, imgBytesPerPixel, ImgDIBUpWard);
  if (cnvBytesPerPixel < 1 || imgBytesPerPixel < 1 || !cnv.Valid() || !img.Valid()) return;
  TRastViewControler& vc = *RastViewControler;

  // The scale: given, or the largest whole zoom in that fits, or the smallest whole zoom out.
  int32_t scale = scaleImgDivCnv;
  if (scale == 0) {
    const bool byWidth = ImgWidth > ImgHeight;
    const int32_t imgSide = byWidth ? ImgWidth : ImgHeight, cnvSide = byWidth ? CnvWidth : CnvHeight;
    scale = ImgWidth < CnvWidth ? cnvSide / imgSide : -std::max(imgSide / cnvSide, 2);
  }
  if (scale >= -1) scale = std::max(std::abs(scale), 1);  // -1 and 0 paint 1:1

  TRastView view;
  vc.InitialView(view);
  vc.RefreshView1(view, 0, 0, ImgWidth - 1, ImgHeight - 1, 0, 0, CnvWidth - 1, CnvHeight - 1);
  vc.RefreshView4(view, scale > 0 ? double(scale) : 1.0 / -scale);

  // The visible image pixels and the canvas pixels they land on.
  const TPoint cnvStart0 = vc.RealToCanvasXY(view, std::max(0, view.ZMinX), std::max(0, view.ZMinY));
  const TPoint cnvEnd0 =
      vc.RealToCanvasXY(view, std::min(view.ZMaxX, ImgWidth - 1), std::min(view.ZMaxY, ImgHeight - 1));
  const TPoint cnvStart{std::max(0, cnvStart0.X), std::max(0, cnvStart0.Y)};
  const TPoint cnvEnd{std::min(cnvEnd0.X, CnvWidth - 1), std::min(cnvEnd0.Y, CnvHeight - 1)};
  const TPoint imgStart0 = vc.CanvasToRealXY(view, cnvStart.X, cnvStart.Y);
  const TPoint imgEnd0 = vc.CanvasToRealXY(view, cnvEnd.X, cnvEnd.Y);
  const TPoint imgStart{std::clamp(imgStart0.X, 0, ImgWidth - 1), std::clamp(imgStart0.Y, 0, ImgHeight - 1)};
  const TPoint imgEnd{std::clamp(imgEnd0.X, 0, ImgWidth - 1), std::clamp(imgEnd0.Y, 0, ImgHeight - 1)};

  vc.InitialView(getView);
  vc.RefreshView1(getView, imgStart.X, imgStart.Y, imgEnd.X, imgEnd.Y, cnvStart.X, cnvStart.Y, cnvEnd.X, cnvEnd.Y);

  FillIncXBytesTable(imgBytesPerPixel, ImgWidth);
  FLastBytesPerPixel = imgBytesPerPixel;
  if (cnvStart.X > cnvEnd.X || cnvStart.Y > cnvEnd.Y) return;

  // Image steps per canvas pixel: 1 after every n canvas pixels (zoom in), n per pixel (zoom out).
  const int32_t repeat = scale > 0 ? scale : 1, step = scale > 0 ? 1 : -scale;
  const RGBQUAD* table = FActColorTable.data();
  const int32_t cbpp = cnvBytesPerPixel;
  auto paint = [&](auto op) {
    int32_t r = imgStart.Y, rowCount = 0;
    for (int32_t y = cnvStart.Y; y <= cnvEnd.Y && r <= imgEnd.Y; ++y) {
      const uint8_t* src = img.Row(r);
      uint8_t* d = cnv.Row(y) + int64_t(cnvStart.X) * cbpp;
      int32_t c = imgStart.X, colCount = 0;
      for (int32_t x = cnvStart.X; x <= cnvEnd.X && c <= imgEnd.X; ++x, d += cbpp) {
        op(d, src, c, r, x);
        if (++colCount == repeat) {
          colCount = 0;
          c += step;
        }
      }
      if (++rowCount == repeat) {
        rowCount = 0;
        r += step;
      }
    }
  };
  ByBytes(imgBytesPerPixel, [&](auto ib) {
    ByBytes(cbpp, [&](auto cb) {
      if constexpr (ib > 0 && cb > 0) paint(TCopyOp<ib, cb>{table});
    });
  });
}
