#pragma once
// The raster painter: fills pixel blocks and bitmaps, and paints images into canvases through a view
// (zoomed, panned, rotated, mirrored) and an optional image transform, nearest neighbour, opaque or
// blended with an alpha.
//
// Sections (implemented in RastPaint*.cpp):
//   RastPaint.cpp         the service, the active colour table, fills
//   RastPaintBlt.cpp      block transfers with a transparent colour or alpha
//   RastPaintImage.cpp    painting entry points: format dispatch and the choice of view case
//   RastPaintKernels.cpp  the nearest-neighbour kernels, the canvas rectangle, the integer-scale painter
//   RastPaintAlpha.cpp    the alpha-blend kernels
//
// A pixel block is scan 0 (its lowest address), row bytes (positive stride), width, height, bytes per
// pixel (0 for 1 bit, else 1, 3 or 4) and an upward flag (true when the lowest row is the picture's
// bottom row). Picture row 0 is the top row in every block. Canvas pixels whose image position falls
// outside the image are left as they are; the painters never allocate pixel memory and never change
// the image.
#include <cstdint>
#include <string>
#include <vector>

#include "math2d/M2dTypeDefine.h"
#include "platform/Bitmap.h"
#include "platform/Graphics.h"
#include "platform/Types.h"
#include "raster/RastTypeDefine.h"
#include "raster/RastViewControl.h"
#include "utility/ServiceTemplate.h"

class TAbstractRastPainter {
 public:
  // Declared for descendants; calling either raises EAbstractError.
  virtual void RastPainterProc(int32_t x);
  virtual bool RastPainterFunc(int32_t x);

 protected:
  virtual ~TAbstractRastPainter() = default;
};

class TRastPainter;
extern TRastPainter* RastPainter;

class TRastPainter : public TAbstractRastPainter, public TService<TRastPainter, &RastPainter> {
  RV_SERVICE(TRastPainter, RastPainter)

 public:
  static constexpr const char* UnitName = "RastPaint";

  // ======== Shared state: scratch arrays reused from paint to paint ========
  // Row pointers into the blocks being painted (entry 0 the top row); they never own pixels.
  TPConstBGR32sArray FPImgLines32;
  TPConstBGR24sArray FPImgLines24;
  TPConstBGR24sArray FPAlphaLines24;
  TPConstRGB8sArray FPImgLines8;
  // The steps the offset tables were filled for (-1 after release).
  int32_t FLastRowBytes = 0;
  int32_t FLastXBytes = 0;
  int32_t FLastBytesPerPixel = 0;
  // Entry i = i * FLastRowBytes, and i * FLastXBytes.
  std::vector<uint32_t> FIncRowBytesTable;
  std::vector<uint32_t> FIncXBytesTable;
  bool FEnableQuickPaint = false;
  // Paints given an image transform fold it into the view first.
  bool FMerge_View_Transform = true;
  bool FEnableCalibrateImage = false;
  // Expands 8-bit images painted without a colour table of their own; the grey ramp by default.
  TColorTable FActColorTable{};
  // One saved copy (not a stack).
  TColorTable FStoredActColorTable{};
  bool FIgnoreRgb32AlphaChannel = false;

  bool Merge_View_Transform() const { return FMerge_View_Transform; }
  void SetMerge_View_Transform(bool aValue) { FMerge_View_Transform = aValue; }
  bool EnableQuickPaint() const { return FEnableQuickPaint; }
  void SetEnableQuickPaint(bool aValue) { FEnableQuickPaint = aValue; }
  bool EnableCalibrateImage() const { return FEnableCalibrateImage; }
  void SetEnableCalibrateImage(bool aValue) { FEnableCalibrateImage = aValue; }
  bool IgnoreRgb32AlphaChannel() const { return FIgnoreRgb32AlphaChannel; }
  void SetIgnoreRgb32AlphaChannel(bool aValue) { FIgnoreRgb32AlphaChannel = aValue; }

  // ======== Active colour table ========
  void Assign_ActColorTable(const TColorTable& aClrTbl);
  // All 256 entries, whatever the palette's entry count says.
  void Assign_ActColorTable(const TMaxLogPalette& aPalette);
  // Entry i: blue, green, red, flags of palette entry i.
  void TMaxLogPaletteToTColorTable(const TMaxLogPalette& aPalette, TColorTable& aClrTbl);
  void Store_ActColorTable();
  void ReStore_ActColorTable();
  // Empties the 8 and 24-bit row arrays; the next paint regrows them.
  void ReturnMemory();

  // ======== Fills ========
  // The pixel value: with 1 byte per pixel the low byte of aColor (a palette index); else the first
  // cnvBytesPerPixel bytes of blue, green, red, 0 (system colours are not resolved). Rows count from
  // the lowest address. pFillRect (inclusive, any corner order) is clipped to the block; nil fills all
  // rows including their padding, which becomes zero. Nothing happens for a nil block, a side below 1,
  // bytes per pixel outside 1..4 or a stride shorter than a row.
  void FillScan0(void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, TColor aColor,
                 int32_t cnvBytesPerPixel, const TRect* pFillRect);
  void FillScan0_A(void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, TColor aColor,
                   int32_t cnvBytesPerPixel, const TRect* pFillRect);
  // Width and height from the bitmap, memory and bytes per pixel from the record.
  void FillScan0_TScan0Param(TBitmap* cnvBmp, const TScan0Param& cnvScan0Param, TColor aColor, const TRect* pFillRect);
  // A 1-bit block: bit 1 for any non-zero colour. Pixel x is bit 7 - x mod 8 of byte x div 8.
  void FillScan0_1Bit(void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, TColor aColor,
                      const TRect* pFillRect);
  // A 1, 8, 24 or 32-bit bitmap (others are left alone); 8-bit bitmaps take the palette index nearest to
  // aColor. pFillRect is in the buffer's row order, as for FillScan0: row 0 is the bitmap's bottom row.
  // The frame colour is accepted and ignored.
  void FillTBitmap(TBitmap* aBmp, TColor aColor, const TRect* pFillRect = nullptr, const TColor* pframeClr = nullptr);

  // ---- Block transfers ----
  // 1:1 copies of the aWidth x aHeight rectangle at (srcX, srcY) of the image to (cnvX, cnvY) of the
  // canvas (picture coordinates, y down), clipped to both blocks; a clipped region of one column or row
  // is copied. Every aPaintMode copies. Nothing happens for a nil block or a canvas side below 1.
  // Pixels of other sizes are converted: 1-byte indices become grey (i, i, i, 0), 3 and 4-byte pixels
  // keep blue, green, red (a fourth byte of 255 when one is added); other unequal pairs copy nothing.
  // With PTransparentColor a 3 or 4-byte source leaves the canvas where its blue, green, red match;
  // with PTransp8BitIndex a 1-byte source is expanded through FActColorTable and skipped where the
  // entry's blue byte equals the index. pAlphaValue is not used.
  void BitBltScan0(void* CnvScan0, int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight, const void* ImgScan0,
                   int32_t srcX, int32_t srcY, TRasPaintMode aPaintMode, int32_t cnvBytesPerPixel,
                   int32_t imgBytesPerPixel, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight,
                   int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight, bool cnvDIBUpWard, bool ImgDIBUpWard,
                   const TColor* PTransparentColor, const uint8_t* PTransp8BitIndex, const uint8_t* pAlphaValue);
  // The same for 1-bit blocks, bit-exact whatever the bit offsets of source and target.
  void BitBltScan0_1Bit(void* CnvScan0, int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight,
                        const void* ImgScan0, int32_t srcX, int32_t srcY, int32_t cnvRowBytes, int32_t CnvWidth,
                        int32_t CnvHeight, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight, bool cnvDIBUpWard,
                        bool ImgDIBUpWard);
  // Bitmaps: two pf1bit ones bit by bit, else 8, 24 or 32-bit ones through BitBltScan0. An 8-bit image's
  // transparent colour is the palette index its canvas maps the colour to.
  void BitBltTBitmap(TBitmap* CnvBmp, int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight, TBitmap* ImgBmp,
                     int32_t srcX, int32_t srcY, TRasPaintMode aPaintMode, const TColor* PTransparentColor);
  // Two pf24bit bitmaps blend with the constant aAlphaValue (255 opaque) through a 1:1 view; any other
  // pair is BitBltTBitmap.
  void BitBltTBitmap_AlphaBlend(TBitmap* CnvBmp, int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight,
                                TBitmap* ImgBmp, int32_t srcX, int32_t srcY, uint8_t aAlphaValue,
                                const TColor* PTransparentColor);

  // ======== Painting an image through a view ========
  // pImgTransform nil means no transform; a colour table nil means FActColorTable; an alpha pointer
  // nil means none; a transparent colour nil means none. The view is only read.

  // The entry point: dispatches by the formats of the two bitmaps (a pfDevice canvas first takes the
  // image's format). 1-bit images paint into 8, 24 and 32-bit canvases; 8-bit images into 8-bit
  // canvases (indices kept) and 24-bit ones (through their own colour table); 24-bit images into 24-bit
  // canvases; 32-bit images into 24 and 32-bit canvases. Other pairs paint nothing.
  void PaintTBitmap(const TImageTransform* pImgTransform, const TRastView& aView, TBitmap* CnvBmp, TBitmap* ImgBmp);
  // Blends into a 24 or 32-bit canvas. AlphaBmp (24 or 32-bit, the image's size) gives per-pixel alpha
  // in its first byte; a 32-bit image without pSetAndIgnore32BitAlphaValue blends by its own alpha.
  void PaintTBitmap_AlphaBlend(const TImageTransform* pImgTransform, const TRastView& aView, TBitmap* CnvBmp,
                               TBitmap* ImgBmp, TBitmap* AlphaBmp, const uint8_t* pSetAndIgnore32BitAlphaValue,
                               const TBGR24* pTransparentColor);
  // The format dispatch of PaintTBitmap over blocks.
  void PaintScan0_A(const TImageTransform* pImgTransform, const TRastView& aView, TBitmap* cnvBmp, TBitmap* imgBmp,
                    void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, TPixelFormat cnvPxlFormat,
                    const void* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                    TPixelFormat imgPxlFormat, int32_t cnvBytesPerPixel, int32_t imgBytesPerPixel, bool cnvDIBUpWard,
                    bool ImgDIBUpWard);
  void PaintScan0_TScan0Param(const TImageTransform* pImgTransform, const TRastView& aView, TBitmap* cnvBmp,
                              TBitmap* imgBmp, const TScan0Param& cnvScan0Param, const TScan0Param& imgScan0Param);
  // Opaque colour copy of an 8, 24 or 32-bit image (8-bit through FActColorTable; p8bitColorTable is
  // not used) into a canvas of 1 to 4 bytes per pixel: the first canvas-bytes of the source, a 24-bit
  // source on a 32-bit canvas getting a fourth byte of 255.
  void PaintScan0(const TImageTransform* pImgTransform, const TRastView& aView, void* CnvScan0, int32_t cnvRowBytes,
                  int32_t CnvWidth, int32_t CnvHeight, const void* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth,
                  int32_t ImgHeight, int32_t cnvBytesPerPixel, int32_t imgBytesPerPixel, bool cnvDIBUpWard,
                  bool ImgDIBUpWard, const TColorTable* p8bitColorTable);
  // A block into a canvas bitmap (a pfDevice canvas takes the format of imgBytesPerPixel).
  void PaintScan0_B(const TImageTransform* pImgTransform, const TRastView& aView, TBitmap* cnvBmp, const void* ImgScan0,
                    int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight, int32_t imgBytesPerPixel,
                    bool ImgDIBUpWard);
  // An 8-bit image into a 24 or 32-bit canvas through ImgColorTable (the transform is not merged).
  void PaintScan0_TColorTable(const TImageTransform* pImgTransform, const TRastView& aView, void* CnvScan0,
                              int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, const void* ImgScan0,
                              int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                              const TColorTable& ImgColorTable, int32_t cnvBytesPerPixel, int32_t imgBytesPerPixel,
                              bool cnvDIBUpWard, bool ImgDIBUpWard);
  // A 1-bit image: into a 1-bit canvas (CnvBytesPerPixel 0) bit by bit, an 8-bit one as 255 and 0, wider
  // ones as FF FF FF 7F and 0.
  void PaintScan0_1Bit(const TImageTransform* pImgTransform, const TRastView& aView, void* CnvScan0,
                       int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, int32_t CnvBytesPerPixel,
                       const void* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                       bool cnvDIBUpWard, bool ImgDIBUpWard);
  // Constant alpha *pAlphaValue (100 when nil); images of 2 bytes or fewer paint opaquely; 32-bit
  // images blend by their own alpha.
  void PaintScan0_AlphaBlend(const TImageTransform* pImgTransform, const TRastView& aView, TBitmap* cnvBmp,
                             const void* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                             int32_t imgBytesPerPixel, bool ImgDIBUpWard, const uint8_t* pAlphaValue,
                             const TColorTable* p8bitColorTable);
  // Constant alpha *pAlphaValue (100 when nil): 8-bit images (opaque colours of p8bitColorTable) into
  // 32-bit canvases, 24-bit images as PaintScan0_AlphaBlend_24Bit, 32-bit images by their own alpha.
  void PaintScan0_AlphaBlend(const TImageTransform* pImgTransform, const TRastView& aView, void* CnvScan0,
                             int32_t CnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, const void* ImgScan0,
                             int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight, int32_t cnvBytesPerPixel,
                             int32_t imgBytesPerPixel, bool CnvDIBUpWard, bool ImgDIBUpWard, const uint8_t* pAlphaValue,
                             const TColorTable* p8bitColorTable);
  // 1, 8, 24 and 32-bit images blended into 24-bit canvases, 24 and 32-bit images into 32-bit ones, in
  // every view case: alpha from the alpha block (its first byte per pixel, the image's size and row
  // order), else *pImgAlpha; a 32-bit image's fourth byte weighs in too. Pixels equal to
  // *pTransparentColor are skipped. Without alpha and transparent colour it paints opaquely. Raises
  // EAssertionFailed for an alpha block of another size or rows over 5,000,000 pixels, before anything
  // is painted.
  void PaintScan0_AlphaBlend_24Bit(const TImageTransform* pImgTransform, const TRastView& aView, void* CnvScan0,
                                   int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, const void* ImgScan0,
                                   int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight, const void* AlphaScan0,
                                   int32_t AlphaRowBytes, int32_t AlphaWidth, int32_t AlphaHeight,
                                   const uint8_t* pImgAlpha, const TBGR24* pTransparentColor, int32_t cnvBytesPerPixel,
                                   int32_t imgBytesPerPixel, int32_t alphaBytesPerPixel, bool cnvDIBUpward,
                                   bool imgDIBUpward, const TColorTable* pImgColorTable);
  // A 32-bit image blended by its own fourth byte into a 24 or 32-bit canvas (whose fourth byte stays),
  // in every view case.
  void PaintScan0_AlphaBlend_32Bit(const TImageTransform* pImgTransform, const TRastView& aView, void* CnvScan0,
                                   int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, const void* ImgScan0,
                                   int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight, int32_t cnvBytesPerPixel,
                                   int32_t imgBytesPerPixel, bool cnvDIBUpward, bool imgDIBUpward,
                                   const TColorTable* pImgColorTable, const uint8_t* pSetAlphaValue);
  // Whole-number zoom: scaleImgDivCnv n > 0 repeats each image pixel n x n times, -n shows every n-th
  // pixel, 0 picks the largest that fits. getView receives the view painted with.
  void PaintScan0_Scale(int32_t scaleImgDivCnv, TRastView& getView, void* CnvScan0, int32_t cnvRowBytes,
                        int32_t CnvWidth, int32_t CnvHeight, const void* ImgScan0, int32_t ImgRowBytes,
                        int32_t ImgWidth, int32_t ImgHeight, int32_t cnvBytesPerPixel, int32_t imgBytesPerPixel,
                        bool cnvDIBUpWard, bool ImgDIBUpWard, const TColorTable* p8bitColorTable);
  // Two pf8bit (or two pf24bit) bitmaps: pixels copied unchanged through the view's scale and centre;
  // its rotation and mirror are not applied.
  void PaintRGB8_TBitmap(const TRastView& aView, TBitmap* CnvBmp, TBitmap* ImgBmp);
  void PaintBGR24_TBitmap(const TRastView& aView, TBitmap* CnvBmp, TBitmap* ImgBmp);

  // The canvas rectangle (inclusive) an image of ImgWidth x ImgHeight covers through the view, clipped
  // to the canvas and the view's canvas window; false when it is empty.
  bool GetPaintCanvasRect(const TRastView& aView, int32_t CnvWidth, int32_t CnvHeight, int32_t ImgWidth,
                          int32_t ImgHeight, int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY);
  bool GetPaintCanvasRectTransform(const TImageTransform& aImgTransform, const TRastView& aView, int32_t CnvWidth,
                                   int32_t CnvHeight, int32_t ImgWidth, int32_t ImgHeight, int32_t& minX, int32_t& minY,
                                   int32_t& maxX, int32_t& maxY);

  // ======== Colour pickers, canvas rectangles and text (RastPaintGradient.cpp) ========
  // The three pixel pictures fill the bitmap with the low 24 bits of BackgroundColor first and draw on
  // 24 and 32-bit bitmaps only; false (background only) for other formats, false for nil or empty ones.
  // One channel varies along columns 0..min(width - 1, 255): hue 0..360 (MulDiv(360, x, 255)),
  // saturation or value 0..255; every row the same.
  bool Paint_HSVGradient(TBitmap* aBmp, THSVMode aHSV, uint16_t aHue, uint8_t aSaturation, uint8_t aValue,
                         TColor BackgroundColor);
  // Column x gets Round(x * ratio) per channel, clamped to 0..255.
  bool Paint_RGBGradient(TBitmap* aBmp, double ratioR, double ratioG, double ratioB, TColor BackgroundColor);
  // The disc of radius min(width, height) div 2 - borderSize: hue by angle, saturation by distance, value
  // ValueLevel (outside 0..255 raises ERangeError before anything is drawn). False when the radius is not
  // above 0.
  bool Paint_HueSaturationCircle(TBitmap* aBmp, int32_t ValueLevel, TColor BackgroundColor, int32_t borderSize);
  // Cells of aGridPxlW pixels in a repeating 3 x 3 pattern of dark red, green and blue, outlined black;
  // nothing for a cell size below 1.
  void Paint_RGBGrid(TBitmap* aBmp, int32_t aGridPxlW, bool blDoBeginEndScene);
  // The rectangle drawn in pmXor with the inverse of aClr (twice restores the canvas), and sText below its
  // left corner on aClr. The pen and brush keep these settings.
  void Paint_CanvasRect(TCanvas* aCanvas, const TRect& cnvMinMax, TColor aClr, const std::string& sText,
                        float aThickness, uint8_t aAlpha, bool blBeginEndScene);
  // Text with its top-left corner at the rounded point; *pAtClr, when given, is the background for this
  // call only.
  void Paint_Text(TCanvas* aCanvas, TPointF atXY, const std::string& sText, const TColor* pAtClr, bool blBeginEndScene);
  void CanvasDraw(TCanvas* toCanvas, TBitmap* frBmp);

  // ======== Rulers and down-sized previews (RastPaintRuler.cpp) ========
  // Rulers along the bottom (axsX) and left (axsY) edges; nothing unless the scale (canvas pixels per
  // image pixel) and the resolution (mm per image pixel) are finite and above 0.
  void PaintXYRulers(double aRasView_ScaleCanvasDivReal, double aRes_Mm_Pxl, double aRulerStartX_mm,
                     double aRulerStartY_mm, TCanvas* aCanvas, float aCanvasW, float aCanvasH, int32_t aRulerPixelW,
                     int32_t aRulerPixelH, TColor aRulerColor, uint8_t aRulerAlpha, TValueUnit aDisplayUnit,
                     TAxisTypes rulersVisible, float aFontSize, bool aDoCanvasBeginEndScene);
  void PaintXYRulers_Vect(double aRes_Mm_Pxl, double aRulerStartX_mm, double aRulerStartY_mm, TCanvas* aCanvas,
                          float aCanvasW, float aCanvasH, int32_t aRulerPixelW, int32_t aRulerPixelH,
                          TColor aRulerColor, uint8_t aRulerAlpha, TValueUnit aDisplayUnit, TAxisTypes rulersVisible,
                          float aFontSize, bool aDoCanvasBeginEndScene);
  // A ruler band 50 pixels thick from an image point; rulerLength_mm is rounded to whole major intervals
  // and getFloatingRulerCnvMinMax receives the band. Nothing for axsZ or a resolution or scale that is
  // not finite and above 0.
  void PaintFloatingRuler(const TRastView& aView, TPoint& rulerStartImgXY, double aRes_Mm_Pxl, double& rulerLength_mm,
                          TRect& getFloatingRulerCnvMinMax, TCanvas* aCanvas, float aCanvasW, float aCanvasH,
                          TValueUnit aDisplayUnit, TAxisType rulerDirection, TColor aRulerClr, uint8_t aRulerAlpha,
                          float aFontSize, bool doBeginEndScene);
  // aFloatingRulerLengthMm when above 0, else a third of the canvas side in mm; 1 for axsZ.
  double Get_FloatingRulerLength(const TRastView& aView, TAxisType rulerDir, int32_t aCanvasW, int32_t aCanvasH,
                                 double mmPerPxlCnv, double aFloatingRulerLengthMm);
  // imgBmp painted whole into dnSzBmp (resized first to dnSzBmpW x dnSzBmpH when both are above 0);
  // aDnSzImgView receives the view used. False for empty bitmaps.
  bool Get_DownSizedImage(TRastView& aDnSzImgView, TBitmap* dnSzBmp, TBitmap* imgBmp, int32_t dnSzBmpW,
                          int32_t dnSzBmpH);
  // The same at width dnSzBmpW and the image's aspect ratio.
  bool Get_DownSizedImageA(TRastView& aDnSzImgView, TBitmap* dnSzBmp, TBitmap* imgBmp, int32_t dnSzBmpW);

 private:
  TRastPainter() = default;
  ~TRastPainter() override = default;

  void CreateObjects();
  void RegisterUnitName();
  void ReleaseObjects();
  // Refills FIncXBytesTable with i * aXBytes for at least aCount entries.
  void FillIncXBytesTable(int32_t aXBytes, int32_t aCount);
};

// Ruler tick spacing for u display units per canvas pixel (finite, above 0): the major interval is half
// of the smallest power of ten from 0.0001 up that 50 canvas pixels reach, the minor one a fifth of it.
struct TRulerTicks {
  double Major;      // display units
  double MajorPx;    // canvas pixels
  int32_t Power;     // d: 10^-d is the power of ten found, times 10^-4 (may be negative)
  int32_t Decimals;  // label decimals, max(d, 0)
};
TRulerTicks RulerTickSpacing(double u);

void RastPaintStartup();
void RastPaintShutdown();
