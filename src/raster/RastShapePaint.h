#pragma once
// The shape rasteriser: pixels, lines, polygons, polylines, rectangles and ellipses drawn straight into a
// raw pixel block, polygon outlines moved sideways, and the colour sums inside a polygon.
//
// The block ("canvas" below) is CnvScan0 (the first row in memory), cnvRowBytes (positive stride),
// CnvWidth, CnvHeight, cBytesPerPixel (1 to 4; any other count draws nothing) and cnvDIBUpWard (true
// when the first row in memory is the picture's bottom row). Picture row 0 is the top row either way.
// A colour is written as its lowest cBytesPerPixel bytes, lowest byte first.
//
// Point lists are a TConstPoints buffer with a start index and a count; a polygon closes from its last
// point back to its first. A list reaching past the buffer's 2,000,000 points raises ERangeError before
// anything is drawn.
#include <cstdint>
#include <vector>

#include "math2d/M2dTypeDefine.h"
#include "platform/Types.h"
#include "utility/ServiceTemplate.h"

class TAbstractRastShapePainter {
 public:
  // Declared for descendants; calling either raises EAbstractError.
  virtual void RastShapPainterProc(int32_t x);
  virtual bool RastShapPainterFunc(int32_t x);

 protected:
  virtual ~TAbstractRastShapePainter() = default;
};

class TRastShapePainter;
extern TRastShapePainter* RastShapePainter;

class TRastShapePainter : public TAbstractRastShapePainter, public TService<TRastShapePainter, &RastShapePainter> {
  RV_SERVICE(TRastShapePainter, RastShapePainter)

 public:
  static constexpr const char* UnitName = "RastShapePaint";
  static constexpr int32_t MaxShapePoints = 2000000;

  // Flat and one-row edges add both their ends to the scanline that holds them, so that the top rows
  // of polygons are filled (true after start-up).
  bool FixPolygonGap() const { return FFixPolygonGap; }
  void SetFixPolygonGap(bool aValue) { FFixPolygonGap = aValue; }

  // Nothing outside the block.
  void SetPixel(int32_t aX, int32_t aY, int32_t aColor, void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth,
                int32_t CnvHeight, int32_t cBytesPerPixel, bool cnvDIBUpWard);
  // aPenWidth <= 1: a one-pixel segment without its end point. Wider: the stroked outline (round ends,
  // square ends extended by half the width, or flat ends) filled in aPenColor; leShape draws nothing.
  void Line(int32_t lineSX, int32_t lineSY, int32_t lineEX, int32_t lineEY, int32_t aPenWidth, int32_t aPenColor,
            void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, int32_t cBytesPerPixel,
            bool cnvDIBUpWard, TLineEndType aLineEndType);
  // Scanline fill in aBrushColor (isSolid; no outline, aPenWidth unused) or the outline in aPenColor.
  // Fewer than 3 points draw nothing; a box one pixel thin draws a thin segment across it instead.
  void Polygon(const TConstPoints& aPolygon, int32_t startID, int32_t pointNum, int32_t aPenWidth, int32_t aPenColor,
               int32_t aBrushColor, bool isSolid, void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth,
               int32_t CnvHeight, int32_t cBytesPerPixel, bool cnvDIBUpWard);
  // The closed ring of thin segments.
  void Polygon_Outline(const TConstPoints& aPolygon, int32_t startID, int32_t pointNum, int32_t aPenColor,
                       void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, int32_t cBytesPerPixel,
                       bool cnvDIBUpWard);
  // Open; each thin segment writes at least its first point. aPenWidth >= 2 strokes every segment with
  // square ends (aLineHeight != 0) or round ends.
  void PolyLine(const TConstPoints& aPolyLine, int32_t startID, int32_t pointNum, int32_t aPenWidth, int32_t aPenColor,
                void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, int32_t cBytesPerPixel,
                bool cnvDIBUpWard, int32_t aLineHeight);
  // A border max(aPenWidth, 1) pixels wide centred on the edges; the interior always in aBrushColor.
  void Rectangle(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom, int32_t aPenWidth, int32_t aPenColor,
                 int32_t aBrushColor, void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight,
                 int32_t cBytesPerPixel, bool cnvDIBUpWard);
  // The ellipse in the box, its outline rows joined without gaps; the inside in aBrushColor when isSolid.
  void Ellipse(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom, int32_t aPenWidth, int32_t aPenColor,
               int32_t aBrushColor, bool isSolid, void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth,
               int32_t CnvHeight, int32_t cBytesPerPixel, bool cnvDIBUpWard);
  // The outline (points 0 .. pointNum - 1) with every edge moved aOffset to its right, joined at the
  // crossings of neighbouring moved edges (or by both ends where they do not meet), into nPolygon from
  // index 0. Fewer than 3 points leave npointNum as it was; a result beyond the buffer raises ERangeError
  // with nPolygon and npointNum untouched.
  void PolygonBuffer(const TConstPoints& aPolygon, int32_t pointNum, int32_t aOffset, TConstPoints& nPolygon,
                     int32_t& npointNum);
  // Sums byte 0, 1 and 2 of the pixels the solid Polygon would fill, and counts them (64-bit sums).
  // False for fewer than 3 points, fewer than 3 bytes per pixel, a box one pixel thin or no pixel.
  bool Get_PolygonAverageColor(uint64_t& totalR, uint64_t& totalG, uint64_t& totalB, uint64_t& totalPixelNum,
                               const TConstPoints& aPolygon, int32_t startID, int32_t pointNum, void* CnvScan0,
                               int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, int32_t cBytesPerPixel,
                               bool cnvDIBUpWard);

 private:
  TRastShapePainter() = default;
  ~TRastShapePainter() override = default;
  void RegisterUnitName();

  struct TBlock;
  template <class Span>
  void ScanPolygon(const TPoint* p, int32_t n, const TBlock& c, Span&& aSpan);
  void Stroke(double sx, double sy, double ex, double ey, double w, TLineEndType aEnd, int32_t aColor, const TBlock& c);

  int32_t mRastShapPainter = 0;
  bool FFixPolygonGap = false;
  // Scratch reused from call to call: one inverse slope and y range per edge, the edge order, active
  // list and crossings of the scan, and the integer outline of a thick line.
  std::vector<double> FEdgeSlopes;
  std::vector<int32_t> FEdgeRanges;
  std::vector<int32_t> FCrossings;
  std::vector<TPoint> FShapeIntPoints;
};

// The raster library's shared point buffer (2,000,000 points, made on first use) that callers fill
// before handing a polygon to the rasteriser. Main thread only; nothing stays in it across calls.
TConstPoints& RastShapePointBuffer();

void RastShapePaintStartup();
void RastShapePaintShutdown();
