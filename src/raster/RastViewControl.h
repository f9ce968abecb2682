#pragma once
// The view controller: maps points, lengths and boxes between three planes.
//  - canvas: integer pixels of a paint surface, x right, y down;
//  - real: the integer plane images are placed and measured in;
//  - image: raster pixels before an image transform places them into the real plane.
// A TRastView says which real window shows on which canvas window, at which scale, rotation and
// mirror; a TImageTransform (raster/RastTypeDefine.h) says how an image sits in the real plane.
// Views are plain values owned by the callers; the controller keeps none. It also fits, zooms and
// pans views, and keeps lists of views and view-history files (".vhi").
//
// Integer results beyond int32 raise ERangeError, integer sums beyond it EIntOverflow, except
// CanvasToRealXY, which clamps to the int32 range (a mouse position always maps to something).
// Operations that change a view leave it as it was when they raise.
#include <cstdint>
#include <string>

#include "math2d/M2dTypeDefine.h"
#include "platform/Types.h"
#include "raster/RastTypeDefine.h"
#include "utility/ServiceTemplate.h"

class TList;

// 23 four-byte fields. The window overlays read as TRect with Left = min x, Top = max y,
// Right = max x, Bottom = min y (the y-up naming of the geometry library).
struct TRastView {
  float ViewDegree;          // canvas rotation about the canvas centre, degrees
  int32_t ViewMirrorX;       // 32-bit Boolean: mirror about the vertical line through the canvas centre
  float ScaleCanvasDivReal;  // canvas pixels per real unit
  union {
    struct {
      int32_t VMinX, VMaxY, VMaxX, VMinY;  // the requested real window
    };
    TRect VMinMax;
  };
  union {
    struct {
      int32_t ZMinX, ZMaxY, ZMaxX, ZMinY;  // the real window visible on the canvas window
    };
    TRect ZMinMax;
  };
  union {
    struct {
      int32_t ZW, ZH;
    };
    TPoint ZWH;
  };
  union {
    struct {
      int32_t ZCX, ZCY;  // view centre, real
    };
    TPoint ZCXY;
  };
  union {
    struct {
      int32_t ZCnvMinX, ZCnvMaxY, ZCnvMaxX, ZCnvMinY;  // canvas window, inclusive
    };
    TRect ZCnvMinMax;
  };
  union {
    struct {
      int32_t ZCnvW, ZCnvH;
    };
    TPoint ZCnvWH;
  };
  union {
    struct {
      int32_t ZCnvCX, ZCnvCY;  // canvas window centre
    };
    TPoint ZCnvCXY;
  };

  // All fields 0.
  TRastView()
      : ViewDegree(0),
        ViewMirrorX(0),
        ScaleCanvasDivReal(0),
        VMinMax{},
        ZMinMax{},
        ZWH{},
        ZCXY{},
        ZCnvMinMax{},
        ZCnvWH{},
        ZCnvCXY{} {}
};
using PRastView = TRastView*;
static_assert(sizeof(TRastView) == 23 * 4);

// Field by field (the floats exactly).
bool operator==(const TRastView& a, const TRastView& b);

class TAbstractRastViewControler {
 public:
  // Declared for descendants; calling either raises EAbstractError.
  virtual void RastViewControlerProc(int32_t x);
  virtual bool RastViewControlerFunc(int32_t x);

 protected:
  virtual ~TAbstractRastViewControler() = default;
};

class TRastViewControler;
extern TRastViewControler* RastViewControler;

class TRastViewControler : public TAbstractRastViewControler, public TService<TRastViewControler, &RastViewControler> {
  RV_SERVICE(TRastViewControler, RastViewControler)

 public:
  static constexpr const char* UnitName = "RastViewControl";

  // ======== Mapping (the view and transform are only read) ========

  // ---- Points ----
  TPoint RealToCanvasXY(const TRastView& aView, int32_t rlX, int32_t rlY);
  // Rounds rlX and rlY first.
  TPoint RealToCanvasXYA(const TRastView& aView, double rlX, double rlY);
  TFPoint RealToCanvasXY_TFPoint(const TRastView& aView, double rlX, double rlY);
  TPointF RealToCanvasXY_TPointF(const TRastView& aView, int32_t rlX, int32_t rlY);
  // _2ViewCX = 2 ZCnvCX; cos and sin of +ViewDegree (radians) computed once by the caller.
  TPoint RealToCanvasXY_Quick(const TRastView& aView, int32_t rlX, int32_t rlY, int32_t _2ViewCX, double ViewCosTheta,
                              double ViewSinTheta);
  // One axis, rotation and mirror ignored.
  int32_t RealToCanvasX(const TRastView& aView, int32_t rlX);
  int32_t RealToCanvasY(const TRastView& aView, int32_t rlY);

  // Clamped to int32; a zero scale gives the view centre.
  TPoint CanvasToRealXY(const TRastView& aView, int32_t cnvX, int32_t cnvY);
  // Rounds (and clamps) cnvX and cnvY first.
  TPoint CanvasToRealXY(const TRastView& aView, float cnvX, float cnvY);
  TFPoint CanvasToRealXY_TFPoint(const TRastView& aView, double cnvX, double cnvY);
  // cos and sin of -ViewDegree (radians).
  TPoint CanvasToRealXY_Quick(const TRastView& aView, int32_t cnvX, int32_t cnvY, int32_t _2ViewCX,
                              double ViewReverseCosTheta, double ViewReverseSinTheta);
  int32_t CanvasToRealX(const TRastView& aView, int32_t cnvX);
  int32_t CanvasToRealY(const TRastView& aView, int32_t cnvY);

  TPoint ImageToRealXY(const TImageTransform& aImgTransform, int32_t rlX, int32_t rlY);
  TPoint RealToImageXY(const TImageTransform& aImgTransform, int32_t rlX, int32_t rlY);
  TPoint ImageToCanvasXY(const TImageTransform& aImgTransform, const TRastView& aView, int32_t rlX, int32_t rlY);
  TFPoint ImageToCanvasXY_TFPoint(const TImageTransform& aImgTransform, const TRastView& aView, double rlX, double rlY);
  // _2CX = 2 ImgRotMrCX with cos and sin of +ImgZRotateDegree; the view's likewise.
  TPoint ImageToCanvasXY_Quick(const TImageTransform& aImgTransform, const TRastView& aView, int32_t rlX, int32_t rlY,
                               int32_t _2CX, double CosTheta, double SinTheta, int32_t _2ViewCX, double ViewCosTheta,
                               double ViewSinTheta);
  TPoint CanvasToImageXY(const TRastView& aView, const TImageTransform& aImgTransform, int32_t cnvX, int32_t cnvY);
  // cos and sin of the negated angles.
  TPoint CanvasToImageXY_Quick(const TRastView& aView, const TImageTransform& aImgTransform, int32_t cnvX, int32_t cnvY,
                               int32_t _2CX, double ReverseCosTheta, double ReverseSinTheta, int32_t _2ViewCX,
                               double ViewReverseCosTheta, double ViewReverseSinTheta);

  // ---- Lengths and deltas ----
  int32_t CanvasToRealSize(const TRastView& aView, int32_t cnvSize);
  double CanvasToRealSize_TFloat(const TRastView& aView, int32_t cnvSize);
  int32_t RealToCanvasSize(const TRastView& aView, int32_t rlSize);
  int32_t RealToCanvasSizeA(const TRastView& aView, double rlSize);
  double RealToCanvasSizeB(const TRastView& aView, double rlSize);
  // Each component sign(d) * CanvasToRealSize(abs(d)); no rotation or mirror.
  TPoint CanvasToRealDXY(const TRastView& aView, int32_t cnvDX, int32_t cnvDY);
  // A canvas delta as an image delta: mirrored and turned back about (0, 0), then through the
  // transform's mirror, rotation and scale (not its shift). A nil transform gives the real delta.
  TPoint CanvasToImageDXY(const TRastView& aView, const TImageTransform* pImgTransform, int32_t cnvDX, int32_t cnvDY);

  // ---- Bounding boxes of four mapped corners: minima and maxima ----
  void RealToCanvasMinMax(const TRastView& aView, int32_t rlMinX, int32_t rlMinY, int32_t rlMaxX, int32_t rlMaxY,
                          int32_t& cnvMinX, int32_t& cnvMinY, int32_t& cnvMaxX, int32_t& cnvMaxY);
  // Left, Top, Right, Bottom = min x, min y, max x, max y on both sides.
  void RealToCanvasMinMax(const TRastView& aView, const TRect& rlMinMax, TRect& cnvMinMax);
  void RealToCanvasMinMax(const TRastView& aView, const TFRect& rlMinMax, TRect& cnvMinMax);
  void RealToCanvasMinMax(const TRastView& aView, const TFRect& rlMinMax, TFRect& cnvMinMax);
  void RealToCanvasMinMax_TFRect(const TRastView& aView, const TRect& rlMinMax, TFRect& cnvMinMax);
  void RealToCanvasMinMax_TRectF(const TRastView& aView, const TRect& rlMinMax, TRectF& cnvMinMax);
  void RealToCanvasMinMax_TRectF1(const TRastView& aView, const TFRect& rlMinMax, TRectF& cnvMinMax);
  void RealToCanvasMinMaxA(const TRastView& aView, double rlMinX, double rlMinY, double rlMaxX, double rlMaxY,
                           int32_t& cnvMinX, int32_t& cnvMinY, int32_t& cnvMaxX, int32_t& cnvMaxY);
  void CanvasToRealMinMax(const TRastView& aView, int32_t cnvMinX, int32_t cnvMinY, int32_t cnvMaxX, int32_t cnvMaxY,
                          int32_t& rlMinX, int32_t& rlMinY, int32_t& rlMaxX, int32_t& rlMaxY);
  void CanvasToRealMinMax(const TRastView& aView, const TRect& cnvMinMax, TRect& rlMinMax);
  void CanvasToRealMinMax_TFRect(const TRastView& aView, const TRect& cnvMinMax, TFRect& rlMinMax);
  void CanvasToRealMinMax_TFRectA(const TRastView& aView, const TFRect& cnvMinMax, TFRect& rlMinMax);
  void ImageToCanvasMinMax(const TImageTransform& aImgTransform, const TRastView& aView, int32_t rlMinX, int32_t rlMinY,
                           int32_t rlMaxX, int32_t rlMaxY, int32_t& cnvMinX, int32_t& cnvMinY, int32_t& cnvMaxX,
                           int32_t& cnvMaxY);
  void CanvasToImageMinMax(const TRastView& aView, const TImageTransform& aImgTransform, int32_t cnvMinX,
                           int32_t cnvMinY, int32_t cnvMaxX, int32_t cnvMaxY, int32_t& rlMinX, int32_t& rlMinY,
                           int32_t& rlMaxX, int32_t& rlMaxY);
  // The real box of an image box; the outputs are ordered (min <= max).
  void ImageToRealMinMax(const TImageTransform& aImgTransform, int32_t aMinX, int32_t aMinY, int32_t aMaxX,
                         int32_t aMaxY, int32_t& rotMinX, int32_t& rotMinY, int32_t& rotMaxX, int32_t& rotMaxY);
  // Does nothing: the four outputs keep their values.
  void RealToImageMinMax(const TImageTransform& aImgTransform, int32_t rlMinX, int32_t rlMinY, int32_t rlMaxX,
                         int32_t rlMaxY, int32_t& imgMinX, int32_t& imgMinY, int32_t& imgMaxX, int32_t& imgMaxY);

  // ======== Fitting, zoom and pan ========

  // The 800 x 601 default: canvas and real windows 0..800 by 0..600, scale 1.
  void InitialView(TRastView& aView);
  // All 0, scales 1.
  void InitialTransform(TImageTransform& aImgTransform);
  // A scale of 0 (within 1e-8) is stored as 1.
  void SetTransform1(TImageTransform& aImgTransform, double aScaleX, double aScaleY, double aRotDegree, bool aMirrorX,
                     int32_t aShiftX, int32_t aShiftY, int32_t aRotMrCX, int32_t aRotMrCY);
  void SetTransform2(TImageTransform& aImgTransform, int32_t aRotMrDatumnX, int32_t aRotMrDatumnY);
  // Rotation, mirror, a scale other than 1 or a shift.
  bool HasTransformData(const TImageTransform& aImgTransform);
  // A view that shows without a transform what aView shows of an image placed by aImgTransform.
  TRastView Merge_TRastView_TImageTransForm0(const TImageTransform& aImgTransform, const TRastView& aView);

  // Fits the real window into the canvas window (both inclusive, any corner order).
  void RefreshView1(TRastView& aView, int32_t aVMinX, int32_t aVMinY, int32_t aVMaxX, int32_t aVMaxY, int32_t aCnvMinX,
                    int32_t aCnvMinY, int32_t aCnvMaxX, int32_t aCnvMaxY);
  void RefreshView1(TRastView& aView, int32_t aVMinX, int32_t aVMinY, int32_t aVMaxX, int32_t aVMaxY, float aCnvMinX,
                    float aCnvMinY, float aCnvMaxX, float aCnvMaxY);
  void RefreshView1_FloatIn(TRastView& aView, double aVMinX, double aVMinY, double aVMaxX, double aVMaxY,
                            int32_t aCnvMinX, int32_t aCnvMinY, int32_t aCnvMaxX, int32_t aCnvMaxY);
  // A new real window, the view's canvas window.
  void RefreshView2(TRastView& aView, int32_t aVMinX, int32_t aVMinY, int32_t aVMaxX, int32_t aVMaxY);
  void RefreshView2A(TRastView& aView, double aVMinX, double aVMinY, double aVMaxX, double aVMaxY);
  // The view's requested real window, a new canvas window.
  void RefreshView3(TRastView& aView, int32_t aCnvMinX, int32_t aCnvMinY, int32_t aCnvMaxX, int32_t aCnvMaxY);
  // A fixed scale about the current centre; a scale of 0 (or not finite) changes nothing.
  void RefreshView4(TRastView& aView, double aCnvDivRealScale);
  // A fixed scale on a canvas of aCnvW x aCnvH, centred on *PViewCXY (or from real 0, 0 when nil).
  void RefreshView5(TRastView& aView, double aCnvDivRealScale, int32_t aCnvW, int32_t aCnvH, const TPoint* PViewCXY);
  // RefreshView5 with aRefView's scale and centre on this view's canvas size.
  void RefreshView6(TRastView& aView, const TRastView& aRefView);

  // Centres on a real point keeping ZW and ZH.
  void ViewAt(TRastView& aView, const TPoint& rlXY);
  // Pans by Nearest(ZW (or ZH) * aStepRatio).
  void ViewLeft(TRastView& aView, double aStepRatio);
  void ViewRight(TRastView& aView, double aStepRatio);
  void ViewUp(TRastView& aView, double aStepRatio);
  void ViewDown(TRastView& aView, double aStepRatio);
  // Clamps the centre into the window (any corner order).
  void ViewLimit(TRastView& aView, int32_t aMinX, int32_t aMinY, int32_t aMaxX, int32_t aMaxY);
  // x 1.2, then refitted; nothing while ZW or ZH is below 5. A window that would leave the int32
  // plane leaves the view as it was (both zooms).
  void ViewZoomIn(TRastView& aView);
  // x 0.8, then refitted; no size test, so a deep zoom can always be undone.
  void ViewZoomOut(TRastView& aView);

  // ======== View lists and view-history files ========
  // A list holds heap copies of TRastView that the list owns: entries are released by Del_ and Clear_.
  // Entry 0 is the oldest.

  // Appends a copy; with blDeleteExistOld a near-duplicate is removed first; with pLimitCount the oldest
  // entries go until at most max(*pLimitCount, 0) remain.
  void Add_TRastView(TList* aViewList, const TRastView& aView, bool blDeleteExistOld, const int32_t* pLimitCount);
  void Del_TRastView(TList* aViewList, int32_t aDelID);
  void Clear_TRastViewList(TList* aViewList);
  // Near: centres less than 50 apart (rounded), ZW differing by less than 50 and degrees by less than 2.
  bool Exists_TRastView(TList* aViewList, const TRastView& aView, int32_t& existId);
  // Replaces the list's content with the file's views; true when at least one was read. Malformed
  // lines are shown in a message box and skipped.
  bool LoadViewHistry0(TList* aViewList, const std::string& aFn);
  bool LoadViewHistry1(TList* aViewList, std::string& aFn);
  // False for an empty list (no file). Writes a temporary file and renames it, so a failed save keeps
  // the old file; SaveViewHistry0 then raises EInOutError with the system's reason, SaveViewHistry1
  // (which asks for the file) shows "[ name ] Save Failed: <reason>." and gives false.
  bool SaveViewHistry0(TList* aViewList, const std::string& aFn);
  bool SaveViewHistry1(TList* aViewList, std::string& aFn);

  // One view as a line of the history file (without the line break), and back. The reals use '.'
  // whatever the locale. Parse fails (false, aView untouched) on a missing or bad field or a scale <= 0.
  std::string FormatViewHistryLine(const TRastView& aView);
  bool ParseViewHistryLine(const std::string& aLine, TRastView& aView);

  const TRunningProgressProc& OnRunningProgress() const { return FOnRunningProgress; }
  void SetOnRunningProgress(const TRunningProgressProc& aProc) { FOnRunningProgress = aProc; }
  const TOnOutputLogInfoProc& OnOutputLogInfo() const { return FOnOutputLogInfo; }
  void SetOnOutputLogInfo(const TOnOutputLogInfoProc& aProc) { FOnOutputLogInfo = aProc; }

 private:
  // The boxes (Left, Top, Right, Bottom = min x, min y, max x, max y) of four mapped corners.
  TRect RealBoxToCanvas(const TRastView& aView, const TRect& aBox);
  TRect CanvasBoxToReal(const TRastView& aView, const TRect& aBox);

  TRastViewControler() = default;
  ~TRastViewControler() override = default;

  int32_t mRastViewControler = 0;
  TOnOutputLogInfoProc FOnOutputLogInfo;
  TRunningProgressProc FOnRunningProgress;
};

void RastViewControlStartup();
void RastViewControlShutdown();
