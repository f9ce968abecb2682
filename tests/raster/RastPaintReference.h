#pragma once
// A slow, per-pixel reference of painting through a view, written straight from the mapping rules:
// every canvas pixel of the canvas rectangle is mapped back to the image on its own, rounding to the
// nearest integer (halves to even) exactly where the rules round. Shared by the painter's tests.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "math2d/M2dGVariable.h"
#include "math2d/M2dManage.h"
#include "raster/RastPaint.h"
#include "raster/RastViewControl.h"

namespace painttest {

// A pixel block in a vector, with picture-order access (row 0 the top).
struct TTestBlock {
  int W = 0, H = 0, Bpp = 0;  // Bpp 0: 1 bit per pixel
  int RowBytes = 0;
  bool UpWard = true;
  std::vector<uint8_t> Bytes;

  TTestBlock() = default;
  TTestBlock(int aW, int aH, int aBpp, bool aUpWard, uint32_t aSeed) : W(aW), H(aH), Bpp(aBpp), UpWard(aUpWard) {
    RowBytes = ((aBpp == 0 ? (aW + 7) / 8 : aW * aBpp) + 3) & ~3;
    Bytes.resize(size_t(RowBytes) * aH);
    std::mt19937 rng(aSeed);
    for (uint8_t& b : Bytes) b = uint8_t(rng());
  }
  uint8_t* Scan0() { return Bytes.data(); }
  uint8_t* Row(int y) { return Bytes.data() + size_t(UpWard ? H - 1 - y : y) * RowBytes; }
  uint8_t* Pixel(int x, int y) { return Row(y) + x * Bpp; }
  bool Bit(int x, int y) { return (Row(y)[x / 8] >> (7 - x % 8)) & 1; }
};

// A bitmap of the format and size.
inline void SizeBitmap(TBitmap& b, TPixelFormat f, int w, int h) {
  b.SetPixelFormat(f);
  b.SetSize(w, h);
}

inline int Nint(double v) { return int(std::nearbyint(v)); }

// True when the value rounds to 0..n-1 (false for values far outside or NaN).
inline bool NintIn(double v, int n, int& out) {
  if (!(std::fabs(v) < 1e9)) return false;
  out = Nint(v);
  return out >= 0 && out < n;
}

// The canvas rectangle: the canvas, the view's canvas window and the canvas box of the image's corner
// pixels, intersected.
inline bool RefCanvasRect(const TRastView& v, const TImageTransform* t, int cnvW, int cnvH, int imgW, int imgH,
                          int& minX, int& minY, int& maxX, int& maxY) {
  int bx0, by0, bx1, by1;
  if (t)
    RastViewControler->ImageToCanvasMinMax(*t, v, 0, 0, imgW - 1, imgH - 1, bx0, by0, bx1, by1);
  else
    RastViewControler->RealToCanvasMinMax(v, 0, 0, imgW - 1, imgH - 1, bx0, by0, bx1, by1);
  minX = std::max({0, v.ZCnvMinX, bx0});
  minY = std::max({0, v.ZCnvMinY, by0});
  maxX = std::min({cnvW - 1, v.ZCnvMaxX, bx1});
  maxY = std::min({cnvH - 1, v.ZCnvMaxY, by1});
  return minX <= maxX && minY <= maxY;
}

// The image pixel under canvas pixel (x, y) of the canvas rectangle, by the rules of the view case:
// t is the transform when the transform is painted as such (nil when none or merged).
inline bool RefImagePixel(const TRastView& v, const TImageTransform* t, int x, int y, int imgW, int imgH, int& c,
                          int& r) {
  const double s = v.ScaleCanvasDivReal;
  const bool turned = std::fabs(double(v.ViewDegree)) > 1e-8 || v.ViewMirrorX != 0;
  // The view step: mirror about the canvas centre, turn back by the view's angle, about it.
  double vx = x, vy = y;
  if (turned) {
    if (v.ViewMirrorX) vx = 2.0 * v.ZCnvCX - vx;
    if (std::fabs(double(v.ViewDegree)) > 1e-8) {
      const double a = DegreeToRadian(v.ViewDegree);
      M2dManager->RotateXY(v.ZCnvCX, v.ZCnvCY, vx, vy, std::cos(-a), std::sin(-a), vx, vy);
    }
  }
  if (!t) {
    // Canvas to real per axis, after rounding the turned position to a canvas pixel.
    const int cx = turned ? Nint(vx) : x, cy = turned ? Nint(vy) : y;
    return NintIn(v.ZCX + (cx - v.ZCnvCX) / s, imgW, c) && NintIn(v.ZCY + (cy - v.ZCnvCY) / s, imgH, r);
  }
  // The transform: its column value is kept as a single per canvas column.
  const int col = turned ? Nint(vx) : x;
  double rx = v.ZCX + double(col - v.ZCnvCX) / s - t->ImgShiftX;
  if (t->ImgMirrorX) rx = 2.0 * t->ImgRotMrCX - rx;
  const double ry = v.ZCY + (vy - v.ZCnvCY) / s - t->ImgShiftY;
  const double ti = DegreeToRadian(t->ImgZRotateDegree);
  double nx, ny;
  M2dManager->RotateXY(t->ImgRotMrCX, t->ImgRotMrCY, double(float(rx)), ry, std::cos(-ti), std::sin(-ti), nx, ny);
  return NintIn(ny / t->ImgScaleY, imgH, r) && NintIn(nx / t->ImgScaleX, imgW, c);
}

// A named view (and transform) for the tables of cases: the image's window fitted into the canvas
// window, then rotated, mirrored, zoomed; a transform when HasTransform.
struct TViewCaseDef {
  const char* Name;
  double Degree = 0;
  bool Mirror = false;
  double Scale = 0;  // 0: the fitted scale
  bool HasTransform = false;
  TImageTransform Transform{};
};

inline TRastView MakeView(const TViewCaseDef& d, int imgW, int imgH, int cnvW, int cnvH) {
  TRastView v;
  RastViewControler->InitialView(v);
  RastViewControler->RefreshView1(v, 0, 0, imgW - 1, imgH - 1, 0, 0, cnvW - 1, cnvH - 1);
  if (d.Scale > 0) RastViewControler->RefreshView4(v, d.Scale);
  v.ViewDegree = float(d.Degree);
  v.ViewMirrorX = d.Mirror ? -1 : 0;
  return v;
}

inline TImageTransform Transform(double aScaleX, double aScaleY, double aDegree, bool aMirror, int aShiftX, int aShiftY,
                                 int aCX, int aCY) {
  TImageTransform t{};
  RastViewControler->SetTransform1(t, aScaleX, aScaleY, aDegree, aMirror, aShiftX, aShiftY, aCX, aCY);
  return t;
}

// The view cases every kernel family is checked in.
inline std::vector<TViewCaseDef> ViewCases() {
  std::vector<TViewCaseDef> v = {
      {"Fit"},
      {"OneToOne", 0, false, 1},
      {"ZoomIn3", 0, false, 3},
      {"ZoomOut", 0, false, 0.45},
      {"Turn90", 90},
      {"Turn180", 180},
      {"Turn270", 270},
      {"Mirror", 0, true},
      {"MirrorTurn90", 90, true},
      {"Turn33ZoomIn", 33.3, false, 2.1},
      {"Turn211ZoomOut", 211, true, 0.7},
  };
  TViewCaseDef t1{"TransformScaleShift"};
  t1.HasTransform = true;
  t1.Transform = Transform(1.5, 0.8, 0, false, 2, -1, 0, 0);
  TViewCaseDef t2{"TransformTurnMirror"};
  t2.HasTransform = true;
  t2.Transform = Transform(1, 1, 30, true, 0, 0, 6, 4);
  TViewCaseDef t3{"TransformTurnViewTurn", 45};
  t3.HasTransform = true;
  t3.Transform = Transform(1.2, 1.2, 20, false, 1, 2, 5, 5);
  TViewCaseDef t4{"TransformMirrorViewMirror", 0, true, 1.5};
  t4.HasTransform = true;
  t4.Transform = Transform(1, 1, 0, true, -3, 0, 4, 0);
  v.insert(v.end(), {t1, t2, t3, t4});
  return v;
}

// Paints the reference: for each canvas pixel of the canvas rectangle whose image pixel lies inside
// the image, aPixel(canvas pixel (x, y), image column, image row).
template <class TPixel>
void RefPaint(const TRastView& v, const TImageTransform* t, int cnvW, int cnvH, int imgW, int imgH, TPixel&& aPixel) {
  int minX, minY, maxX, maxY;
  if (!RefCanvasRect(v, t, cnvW, cnvH, imgW, imgH, minX, minY, maxX, maxY)) return;
  for (int y = minY; y <= maxY; ++y)
    for (int x = minX; x <= maxX; ++x) {
      int c, r;
      if (RefImagePixel(v, t, x, y, imgW, imgH, c, r)) aPixel(x, y, c, r);
    }
}

// Keeps the painter's active colour table for one scope.
class TActTableKeeper {
 public:
  TActTableKeeper() : FOld(RastPainter->FActColorTable) {}
  ~TActTableKeeper() { RastPainter->Assign_ActColorTable(FOld); }

 private:
  TColorTable FOld;
};

// Sets the painter's merge flag for one scope.
class TMergeFlag {
 public:
  explicit TMergeFlag(bool aMerge) : FOld(RastPainter->Merge_View_Transform()) {
    RastPainter->SetMerge_View_Transform(aMerge);
  }
  ~TMergeFlag() { RastPainter->SetMerge_View_Transform(FOld); }

 private:
  bool FOld;
};

}  // namespace painttest
