#pragma once
// The canvas mark painter: fills, frames, rectangles, ellipses, polygons, lines and text (plain or
// turned) on a TCanvas in canvas coordinates, and the marks: dots, circles, alignment marks, corner and
// tri-marks, crosses and axes. Operations save the canvas colours they change and put them back where
// their comments say; the pen mode is never put back. Text is written on a transparent background (the
// brush style is put back after the text, so later fills keep theirs). aOpacity and doBeginEndScene are
// accepted and have no effect.
#include <cstdint>
#include <string>
#include <vector>

#include "math2d/M2dTypeDefine.h"
#include "platform/Canvas.h"
#include "platform/Types.h"
#include "raster/RastViewControl.h"
#include "utility/ServiceTemplate.h"

class TAbstractRastCanvasPainter {
 protected:
  virtual ~TAbstractRastCanvasPainter() = default;
};

class TRastCanvasPainter;
extern TRastCanvasPainter* RastCanvasPainter;

class TRastCanvasPainter : public TAbstractRastCanvasPainter, public TService<TRastCanvasPainter, &RastCanvasPainter> {
  RV_SERVICE(TRastCanvasPainter, RastCanvasPainter)

 public:
  static constexpr const char* UnitName = "RastCanvasPaint";

  // Rectangle (0, 0, cnvW, cnvH) in aColor, pmCopy, bsSolid.
  void FillCanvas(TCanvas* aCanvas, int32_t cnvW, int32_t cnvH, TColor aColor, bool doBeginEndScene);
  // Rectangle (0, 0, w, h) outlined, bsClear.
  void DrawFrame(TCanvas* cnv, int32_t w, int32_t h, TColor color, int32_t PenWidth, bool doBeginEndScene);
  void DrawClearRectangle(TCanvas* cnv, const TRect& aRect, TColor color, TPenStyle aPenStyle, int32_t PenWidth,
                          float aOpacity, bool doBeginEndScene);
  void DrawSolidRectangle(TCanvas* cnv, const TRect& aRect, TColor color, TPenStyle aPenStyle, int32_t PenWidth,
                          TPenMode aPenMode, float aOpacity, bool doBeginEndScene);
  // Filled with brushClr whatever aIsSolid says.
  void DrawEllipse(TCanvas* cnv, const TRect& aRect, TColor penClr, TColor brushClr, bool aIsSolid, float aOpacity,
                   bool doBeginEndScene);
  // With the canvas's current pen and brush, only for 4 or more points.
  void DrawPolygon(TCanvas* cnv, const std::vector<TPoint>& aPolygon, TColor penClr, TColor brushClr, bool aIsSolid,
                   int32_t PenWidth, float aOpacity, bool doBeginEndScene);
  // The pen's width, mode and colour are put back.
  void DrawScreenLine(TCanvas* cnv, TPoint cnvXY1, TPoint cnvXY2, TColor aColor, TPenMode aPenMode, int32_t aPenWidth,
                      bool doBeginEndScene);
  // Font colour `color` (not put back); nothing for empty text.
  void DrawText(TCanvas* cnv, TPoint aXY, TColor color, const std::string& aText, bool doBeginEndScene);
  // At font size 16, turned by aDegree (counter-clockwise, tenths of a degree in the font); the font and
  // its colour are put back, also on an error.
  void DrawText(TCanvas* cnv, TPoint aXY, TColor color, const std::string& aText, float aDegree, bool doBeginEndScene);
  // A filled dot: ellipse (x - 3, y - 3, x + 3, y + 3).
  void PaintScreenMark(TCanvas* cv, int32_t x, int32_t y, TColor color, TPenMode PenMode, float aOpacity,
                       bool doBeginEndScene);
  // A circle of radius aRad with a cross through it.
  void PaintCircleMark(TCanvas* cv, int32_t x, int32_t y, int32_t aRad, TColor color, TPenMode PenMode,
                       bool doBeginEndScene);
  // A rectangle (rH != 0) or circle about a real position, corner triangles and a caption.
  void PaintAlignMark(const TRastView& view, TCanvas* cv, int32_t rx, int32_t ry, int32_t rW, int32_t rH, TColor acolor,
                      TPenMode PenMode, const std::string& sText, bool doBeginEndScene);
  // One filled right triangle filling the named corner at (scrX, scrY).
  void PaintScreenCornerMark(TCanvas* cv, int32_t scrX, int32_t scrY, int32_t scrSize, TColor acolor, TPenMode PenMode,
                             TCorner aCorner, bool doBeginEndScene);
  void PaintScreenTriMark(TCanvas* cv, int32_t scrX, int32_t scrY, int32_t offsetScrX, int32_t offsetScrY,
                          TColor acolor, TPenMode PenMode, int32_t markDia, float aOpacity, const std::string& sText,
                          TM2dAlign textAlign, bool doBeginEndScene);
  // Small triangles at the chosen corners around a point, and a caption placed by textAlign.
  void PaintScreenTriMark1(TCanvas* cv, int32_t scrX, int32_t scrY, int32_t offsetScrX, int32_t offsetScrY,
                           int32_t markPxlSize, TColor acolor, TPenMode PenMode, TCorners aCorners, float aOpacity,
                           const std::string& sText, TM2dAlign textAlign, bool doBeginEndScene);
  // Arrows right and up from scrOrgXY, and a caption below.
  void PaintScreenCrossMark(TCanvas* cv, TPoint scrOrgXY, const std::string& text, TColor acolor, TPenMode PenMode,
                            int32_t AxisL, bool doBeginEndScene);
  // X and Y arrows turned by rotDeg, labelled "X" and "Y", and a caption.
  void PaintScreenAxis(TCanvas* cv, TPoint scrOrgXY, const std::string& text, TColor acolor, TPenMode PenMode,
                       int32_t AxisL, double rotDeg, float aOpacity, bool doBeginEndScene);

 private:
  TRastCanvasPainter() = default;
  ~TRastCanvasPainter() override = default;

  TRunningProgressProc FOnRunningProgress;
  TOnOutputLogInfoProc FOnOutputLogInfo;
};

void RastCanvasPaintStartup();
void RastCanvasPaintShutdown();
