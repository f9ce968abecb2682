#pragma once
// TCanvas: the drawing surface of a TBitmap, with the rules of the system's graphics device interface.
// - Coordinates are pixels, (0, 0) the top-left pixel, y downward; everything is clipped to the bitmap.
// - Rectangles, ellipses and fills exclude their right and bottom edges: Rectangle(0, 0, 4, 3) touches
//   columns 0..3 and rows 0..2. A polygon's fill excludes them too (a pixel whose centre lies on a left or
//   top edge is inside, on a right or bottom edge outside); its outline is drawn on top, boundary included.
// - Lines exclude their end point: LineTo from (0, 0) to (3, 0) sets x = 0, 1, 2.
// - A pen wider than one pixel is centred on the outline (psInsideFrame keeps it inside the bounding box
//   of rectangles and ellipses); wide lines have round ends and joins, rectangles square corners. Dashed
//   styles apply to one-pixel lines, polylines, polygons and rectangles; wider pens, ellipses and arcs
//   draw them solid.
// - The pen mode (the binary raster operation) acts on the pen and on the brush of the filled shapes,
//   pixel value by pixel value: on palette indices in 1, 4 and 8-bit bitmaps, so that drawing twice in
//   pmXor restores any bitmap. FillRect and FrameRect always copy the brush.
// - Colours reach a 1, 4 or 8-bit bitmap as the nearest entry of its colour table. On 32-bit bitmaps the
//   drawing writes colour only and leaves the fourth byte; the block transfers (Draw, StretchDraw,
//   CopyRect) write all four bytes, the fourth from a 32-bit source and 0 from others.
// - The brush is the text background when its style is bsSolid; otherwise text, and the gaps of dashed
//   lines, are transparent. Dashed lines fill their gaps with the brush colour when it is bsSolid.
// - Text: FreeType glyphs, anti-aliased, at 96 pixels per inch (FontFace.h says how faces are found);
//   TextOut(x, y) puts the top-left corner of the text cell at (x, y); TextExtent is that cell: the sum of
//   the glyph advances by the font's ascent plus descent.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FontFace.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

class TBitmap;
namespace rvcanvas {
struct TSurface;
}

enum TPenMode : uint8_t {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor
};
enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TBrushStyle : uint8_t { bsSolid, bsClear };

// Ternary raster operations of the block transfers: destination from pattern (the brush colour),
// source and destination, each byte of the code's third byte one combination.
using TCopyMode = int32_t;
constexpr TCopyMode cmBlackness = 0x00000042;
constexpr TCopyMode cmDstInvert = 0x00550009;
constexpr TCopyMode cmMergeCopy = 0x00C000CA;
constexpr TCopyMode cmMergePaint = 0x00BB0226;
constexpr TCopyMode cmNotSrcCopy = 0x00330008;
constexpr TCopyMode cmNotSrcErase = 0x001100A6;
constexpr TCopyMode cmPatCopy = 0x00F00021;
constexpr TCopyMode cmPatInvert = 0x005A0049;
constexpr TCopyMode cmPatPaint = 0x00FB0A09;
constexpr TCopyMode cmSrcAnd = 0x008800C6;
constexpr TCopyMode cmSrcCopy = 0x00CC0020;
constexpr TCopyMode cmSrcErase = 0x00440328;
constexpr TCopyMode cmSrcInvert = 0x00660046;
constexpr TCopyMode cmSrcPaint = 0x00EE0086;
constexpr TCopyMode cmWhiteness = 0x00FF0062;

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

struct TPen {
  TColor Color = clBlack;
  int32_t Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};

// A font description; the canvas finds and caches the face it names. Size (points) and Height (pixels)
// are two views of one value at 96 pixels per inch: a negative Height is the character (em) height, a
// positive one the cell height (ascent plus descent).
class TFont {
 public:
  static constexpr int32_t PixelsPerInch = 96;

  std::string Name = "MS Sans Serif";
  TColor Color = clWindowText;
  TFontStyles Style;
  // Escapement and orientation of the text in tenths of a degree, counter-clockwise.
  int32_t Orientation = 0;

  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t aHeight) { FHeight = aHeight; }
  // -Height x 72 / 96 and -Size x 96 / 72, each rounded to nearest, halves away from zero.
  int32_t Size() const;
  void SetSize(int32_t aSize);

  friend bool operator==(const TFont& a, const TFont& b) {
    return a.Name == b.Name && a.Color == b.Color && a.Style == b.Style && a.Orientation == b.Orientation &&
           a.FHeight == b.FHeight;
  }

 private:
  int32_t FHeight = -11;  // 8 points
};

struct TSize {
  int32_t cx;
  int32_t cy;
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap& aOwner);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The bitmap the canvas draws on: what a device context's selected bitmap is to GDI.
  const TBitmap& Bitmap() const { return FOwner; }
  TBrush Brush;
  TPen Pen;
  TFont Font;
  // The raster operation of Draw, StretchDraw and CopyRect.
  TCopyMode CopyMode = cmSrcCopy;
  // Where LineTo starts; MoveTo, LineTo and TextOut move it.
  TPoint PenPos{0, 0};
  // The whole bitmap: nothing is drawn outside it.
  TRect ClipRect() const;
  // A canvas belongs to one thread: there is nothing to lock.
  void Lock() {}
  void Unlock() {}

  // The colour at (x, y), row 0 the top row; CLR_INVALID outside the image.
  TColor Pixels(int32_t x, int32_t y) const;
  // Sets the pixel (outside the image nothing happens). Images of 8 bits or fewer take the nearest
  // entry of their colour table; system colours are resolved first.
  void SetPixels(int32_t x, int32_t y, TColor aColor);

  // Copies the brush into the rectangle (right and bottom edges excluded); nothing for bsClear.
  void FillRect(const TRect& aRect);
  // A one-pixel frame in the brush colour just inside the rectangle; nothing for bsClear.
  void FrameRect(const TRect& aRect);
  // Outline with the pen, inside with the brush (bsClear leaves it). Corners in either order.
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Rectangle(const TRect& aRect) { Rectangle(aRect.Left, aRect.Top, aRect.Right, aRect.Bottom); }
  // The ellipse inscribed in the rectangle, outlined with the pen and filled with the brush.
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Ellipse(const TRect& aRect) { Ellipse(aRect.Left, aRect.Top, aRect.Right, aRect.Bottom); }
  // The part of the ellipse's outline from the ray through (x3, y3) counter-clockwise (on the screen) to
  // the ray through (x4, y4), both from the centre; the whole outline when the rays coincide.
  void Arc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
  void MoveTo(int32_t x, int32_t y) { PenPos = TPoint{x, y}; }
  // A line from PenPos to (x, y), the end point excluded; PenPos becomes (x, y).
  void LineTo(int32_t x, int32_t y);
  // Lines through the points (the last point excluded); PenPos is not used or moved.
  void Polyline(const TPoint* aPoints, int32_t aCount);
  void Polyline(const std::vector<TPoint>& aPoints) { Polyline(aPoints.data(), int32_t(aPoints.size())); }
  void Polyline(std::initializer_list<TPoint> aPoints) { Polyline(aPoints.begin(), int32_t(aPoints.size())); }
  // The closed polygon: filled with the brush (alternate rule), outlined with the pen.
  void Polygon(const TPoint* aPoints, int32_t aCount);
  void Polygon(const std::vector<TPoint>& aPoints) { Polygon(aPoints.data(), int32_t(aPoints.size())); }
  void Polygon(std::initializer_list<TPoint> aPoints) { Polygon(aPoints.begin(), int32_t(aPoints.size())); }

  // Copies aGraphic with its top-left corner at (x, y) through CopyMode, converting pixels to this
  // bitmap's format. A Transparent graphic leaves the pixels of its TransparentColor out.
  void Draw(int32_t x, int32_t y, const TBitmap* aGraphic);
  // Nearest-neighbour stretch of aGraphic into aRect (right and bottom edges excluded), as Draw.
  void StretchDraw(const TRect& aRect, const TBitmap* aGraphic);
  // Nearest-neighbour copy of aSource of aCanvas's bitmap into aDest through CopyMode; rectangles whose
  // widths (or heights) differ in sign mirror the copy. Pixels whose source lies outside aCanvas's
  // bitmap are left as they are. aCanvas may be this canvas.
  void CopyRect(const TRect& aDest, const TCanvas& aCanvas, const TRect& aSource);

  // Writes UTF-8 text (a byte that is not UTF-8 stands for itself as Latin-1) with the text cell's
  // top-left corner at (x, y), turned by Font.Orientation about that corner; PenPos becomes
  // (x + TextWidth, y).
  void TextOut(int32_t x, int32_t y, std::string_view aText);
  // TextOut clipped to aRect; a bsSolid brush fills aRect first.
  void TextRect(const TRect& aRect, int32_t x, int32_t y, std::string_view aText);
  // The text cell of TextOut, unturned: width the sum of the advances, height ascent plus descent.
  TSize TextExtent(std::string_view aText);
  int32_t TextWidth(std::string_view aText) { return TextExtent(aText).cx; }
  int32_t TextHeight(std::string_view aText) { return TextExtent(aText).cy; }

 private:
  struct TFontCache;
  // The face of Font at its pixel size, opened on first use and kept until Font changes.
  TFontCache& FontFor();
  // Text at (x, y) clipped to aClip, on the brush when aOpaque.
  void DrawText(int32_t x, int32_t y, std::string_view aText, const TRect& aClip, bool aOpaque);
  // The bitmap's memory for drawing (with its nearest-colour finder) and for reading.
  static rvcanvas::TSurface SurfaceOf(TBitmap& aBitmap);
  static rvcanvas::TSurface SourceOf(const TBitmap& aBitmap);

  TBitmap& FOwner;
  std::unique_ptr<TFontCache> FFont;
};
