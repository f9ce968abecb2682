// The seed fills of the raster processor and the hole filler built on them.
// Tests: tests/rasterfx/RastProcessRegionTest.cpp
#include <cstdint>
#include <utility>
#include <vector>

#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessLayers.h"
#include "rasterfx/RastProcessSeedFill.h"

using namespace rastprocess;

namespace {

// The hole and fill colours of a 32-bit image carry fourth byte 0.
RGBQUAD HolePixel32(TColor aColor) {
  RGBQUAD q = RastManager->TColorToTBGR32(aColor);
  // The marker is copied from the hole pixel, so the frame, the marker and the filled pixels are
  // all written with 0 in this byte.
  q.rgbReserved = 0;
  return q;
}

// The hole colour with its blue moved by one, towards the middle.
template <class TPixel>
TPixel MarkerOf(TPixel aHole) {
  // Blue is the first byte of both pixel types. Stepping towards the middle cannot wrap: 0 becomes
  // 1, 124 becomes 125, 125 becomes 124 and 255 becomes 254. The marker thus always differs from
  // the hole colour, which the filler needs to tell reached pixels from enclosed ones.
  uint8_t& blue = reinterpret_cast<uint8_t*>(&aHole)[0];
  blue = uint8_t(blue < 125 ? blue + 1 : blue - 1);
  return aHole;
}

// The outermost columns (over the window's rows) and rows (over the window's columns) painted in the
// hole colour as a frame, and put back as they were when the filler leaves, whichever way it leaves.
template <class TPixel>
class TFrame {
 public:
  TFrame(const std::vector<TConstRow<TPixel>*>& aRows, int32_t W, int32_t H, const TWindow& win, const TPixel& aHole) {
    // Nothing is saved for an empty window, so the destructor has nothing to put back.
    if (win.Empty()) return;
    auto paint = [&](int32_t x, int32_t y) {
      TPixel* p = reinterpret_cast<TPixel*>(aRows[y]) + x;
      // The old value must be saved before the pixel is overwritten. A corner holding 7 with hole
      // colour 0 is saved as 7 and then as 0, and undoing in reverse ends on 7.
      FSaved.push_back({p, *p});
      *p = aHole;
    };
    // The frame lies on the border of the image, not of the window; the window only limits how far
    // along each side it runs.
    for (int32_t y = win.y0; y <= win.y1; ++y) paint(0, y), paint(W - 1, y);
    for (int32_t x = win.x0; x <= win.x1; ++x) paint(x, 0), paint(x, H - 1);
  }
  // In reverse: a corner (or a pixel of a one-pixel-wide image) painted twice gets its first value back.
  ~TFrame() {
    for (auto i = FSaved.rbegin(); i != FSaved.rend(); ++i) *i->first = i->second;
  }
  // A copy would restore the same pixels a second time when destroyed, wiping out whatever was
  // written in between.
  TFrame(const TFrame&) = delete;
  TFrame& operator=(const TFrame&) = delete;

 private:
  // Addresses inside the caller's rows with their former values, in painting order. The rows must
  // outlive the frame.
  std::vector<std::pair<TPixel*, TPixel>> FSaved;
};

// The hole filler of every pixel format; aFill(seed, colour) runs the format's seed fill.
template <class TPixel, class Same, class Fill>
bool FillHoleRows(const std::vector<TConstRow<TPixel>*>& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                  const TRect* aRect, const TPixel& aHole, const TPixel& aFillColor, const TPixel& aMarker,
                  bool aSearchRight, Same&& aSame, Fill&& aFill) {
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  // Height is cut to the rows really supplied: 100 lines asked for with 80 row pointers gives 80.
  // Comparing in 64 bits avoids narrowing the vector's size first.
  const int32_t h = int32_t(std::min<int64_t>(ImageHeight, int64_t(aScanLines.size())));
  if (ImageWidth < 1 || h < 1) return false;
  auto px = [&](int32_t x, int32_t y) -> TPixel& { return reinterpret_cast<TPixel*>(aScanLines[y])[x]; };
  const TWindow win = KernelWindow(aRect, ImageWidth, h);
  // Joins hole-coloured areas that touch the border into one outside region. It must live until
  // the function returns, because its destructor puts the border pixels back after the last fill.
  TFrame<TPixel> frame(aScanLines, ImageWidth, h, win, aHole);
  TPoint seed{-1, -1};
  // Takes the topmost match, left before right within a row. When the window starts at column 0,
  // the frame has already painted that column, so the first row gives the seed.
  for (int32_t y = win.y0; y <= win.y1 && seed.X < 0; ++y) {
    if (aSame(px(win.x0, y), aHole))
      seed = TPoint{win.x0, y};
    else if (aSearchRight && aSame(px(win.x1, y), aHole))
      seed = TPoint{win.x1, y};
  }
  // Only the frame has been painted so far, and its destructor undoes that, so the image is left
  // as it was.
  if (seed.X < 0) return false;
  // Marks the hole-coloured region connected to the seed. Hole pixels that keep their colour were
  // not reached, which is how the next loop recognises enclosed ones.
  aFill(seed, aMarker);
  // With hole 0, fill 9 and marker 2, a row 0 5 0 5 0 across a closed ring of 5s is 2 5 0 5 2
  // after marking, 2 5 9 5 2 after this loop and 0 5 9 5 0 after the last fill.
  for (int32_t y = win.y0; y <= win.y1; ++y) {
    TPixel* row = &px(0, y);
    for (int32_t x = win.x0; x <= win.x1; ++x)
      if (aSame(row[x], aHole)) row[x] = aFillColor;
  }
  // The seed now holds the marker, so filling from the same point turns the outside back into the
  // hole colour. Doing this before the loop would make outside and enclosed pixels alike again.
  aFill(seed, aHole);
  return true;
}

}  // namespace

// ---- Seed fills ----

void TRastProcessor::FloodFill_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          const TPoint* aSeed, TBGR24 aFillColor) {
  // The fill gets the same FPActImageProcessMinMax rectangle that the hole filler uses for its
  // window, so both work within the same bounds.
  SeedFill(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, aSeed, aFillColor, SameBGR24, false);
}

void TRastProcessor::FloodFill_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          const TPoint* aSeed, RGBQUAD aFillColor) {
  SeedFill(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, aSeed, aFillColor, SameBGR32, false);
}

void TRastProcessor::FloodFill_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                         const TPoint* aSeed, uint8_t aFillColor) {
  // At 8 bits the fill value is a palette index, not a colour.
  SeedFill(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, aSeed, aFillColor, SameIndex, true);
}

// ---- FillHole ----

bool TRastProcessor::FillHole_TBitmap(TBitmap* aBmp, TColor clrHole, TColor clrFill, TRect* pPrcMinMax,
                                      TList* aInspectRoisList) {
  // The lambdas carry no rectangle; the row-level fillers take it from FPActImageProcessMinMax.
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return FillHole_TBitmap8(aBmp, clrHole, clrFill); },
      [&] { return FillHole_TBitmap24(aBmp, clrHole, clrFill); },
      [&] { return FillHole_TBitmap32(aBmp, clrHole, clrFill); });
}

bool TRastProcessor::FillHole_TBitmap8(TBitmap* aBmp, TColor clrHole, TColor clrFill) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit) return false;
  // Both colours become palette indices first, because the row filler compares and writes indices.
  // If both map to the same index, filling changes nothing.
  const uint8_t hole = RastManager->Get8bitColorIndex(aBmp, clrHole);
  const uint8_t fill = RastManager->Get8bitColorIndex(aBmp, clrFill);
  TPConstRGB8sArray rows;
  // The rows point into the bitmap's own pixels, so the filler's writes land in aBmp without being
  // copied back.
  if (!RastManager->CreateRGB8Scanlines_TBitmap(aBmp, rows)) return false;
  return FillHole_Scanlines8(rows, aBmp->Width(), aBmp->Height(), hole, fill);
}

bool TRastProcessor::FillHole_TBitmap24(TBitmap* aBmp, TColor clrHole, TColor clrFill) {
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return FillHole_Scanline24(r, w, h, clrHole, clrFill);
  });
}

bool TRastProcessor::FillHole_TBitmap32(TBitmap* aBmp, TColor clrHole, TColor clrFill) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return FillHole_Scanline32(r, w, h, clrHole, clrFill);
  });
}

bool TRastProcessor::FillHole_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                         TColor clrHole, TColor clrFill) {
  const TBGR24 hole = RastManager->TColorToTBGR24(clrHole), fill = RastManager->TColorToTBGR24(clrFill);
  // The marker is derived from the hole colour: a black hole is marked with blue 1, for instance.
  // The right column is searched as well as the left.
  return FillHoleRows(
      aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, hole, fill, MarkerOf(hole), true, SameBGR24,
      [&](const TPoint& s, const TBGR24& c) { FloodFill_Scanline24(aScanLines, ImageWidth, ImageHeight, &s, c); });
}

bool TRastProcessor::FillHole_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                         TColor clrHole, TColor clrFill) {
  // Both colours go through HolePixel32, so filled pixels end with fourth byte 0, whatever they
  // held before.
  const RGBQUAD hole = HolePixel32(clrHole), fill = HolePixel32(clrFill);
  return FillHoleRows(
      aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, hole, fill, MarkerOf(hole), true, SameBGR32,
      [&](const TPoint& s, const RGBQUAD& c) { FloodFill_Scanline32(aScanLines, ImageWidth, ImageHeight, &s, c); });
}

// With a window that starts right of column 0 and has no hole index in its left column, this
// returns false even if its right column has one.
bool TRastProcessor::FillHole_Scanlines8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                         uint8_t clrHoleIndex, uint8_t clrFillIndex) {
  // The marker is index 2, whatever colour it stands for; the seed is searched on the left column only.
  return FillHoleRows(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, clrHoleIndex, clrFillIndex,
                      uint8_t(2), false, SameIndex, [&](const TPoint& s, const uint8_t& c) {
                        FloodFill_Scanline8(aScanLines, ImageWidth, ImageHeight, &s, c);
                      });
}
