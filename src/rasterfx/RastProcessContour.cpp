// The contour finder of the raster processor.
// Tests: tests/rasterfx/RastProcessShapeTest.cpp
#include <algorithm>
#include <cstdint>
#include <vector>

#include "math2d/M2dManage.h"
#include "math2d/M2dPolygonManage.h"
#include "platform/List.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessLayers.h"
#include "rasterfx/RastProcessSeedFill.h"

using namespace rastprocess;

namespace {

// A walk records at most this many background steps; walks above kHullPoints give a contour.
constexpr int32_t kMaxWalkPoints = 1000;
// The comparison is strict: 100 recorded steps give no contour, 101 do.
constexpr int32_t kHullPoints = 100;

// The walk's eight steps: east first, then counter-clockwise with rows growing downwards.
constexpr int32_t kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// Paired with kStepX by index: entry 1 is (1, -1), up and to the right. Both tables must be
// reordered together.
constexpr int32_t kStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// One suspended call of the walk; Next runs from 0 to 8, and 8 means that all neighbours have been
// tried.
struct TWalkFrame {
  int32_t X, Y;
  uint8_t Next;  // the next of the eight steps to take from this pixel
};

// Scans the window for pixels that are not background and walks each figure found, painting it
// with the background colour, so the image is consumed. Steps onto background are recorded,
// including steps back onto pixels just painted. A figure of n pixels clear of the window edge
// thus records 8n - (n - 1) = 7n + 1 points: 14 pixels give 99 and no contour, 15 give 106 and one
// contour.
template <class TPixel, class Same>
bool ContourRows(TRastProcessor* p, const std::vector<TConstRow<TPixel>*>& aScanLines, int32_t ImageWidth,
                 int32_t ImageHeight, TDynDynFPoints& aContours, const TPixel& aInvalidClr, const TRect* pValidRect,
                 Same&& aSame) {
  M2dManager->Clear_TDynDynFPoints(aContours);
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  // Never reads more rows than the array holds; the minimum is taken in 64 bits because size() is
  // wider than int32_t.
  const int32_t H = int32_t(std::min<int64_t>(ImageHeight, int64_t(aScanLines.size())));
  TRect win{0, 0, ImageWidth - 1, H - 1};
  if (pValidRect) {
    const TRect image = win;
    if (!p->IntersectValidRect(image, *pValidRect, win)) return false;
  }
  auto px = [&](int32_t x, int32_t y) -> TPixel& { return reinterpret_cast<TPixel*>(aScanLines[y])[x]; };

  // The walk is recursive by nature; an explicit stack of frames keeps its order without its depth.
  std::vector<TPoint> points;
  // A point can still be added when the list holds exactly kMaxWalkPoints, so it can reach 1001
  // entries.
  points.reserve(kMaxWalkPoints + 1);
  std::vector<TWalkFrame> frames;
  // One call of the walk at (x, y): true when it paints the pixel and goes on from it.
  auto enter = [&](int32_t x, int32_t y) {
    // A step out of the window is not recorded, so a figure cut by the window edge gets no points
    // from that side.
    if (x < win.Left || x > win.Right || y < win.Top || y > win.Bottom) return false;
    if (int32_t(points.size()) > kMaxWalkPoints) return false;
    TPixel& q = px(x, y);
    if (aSame(q, aInvalidClr)) {
      points.push_back(TPoint{x, y});
      return false;
    }
    // Painting before going on marks the pixel as visited; without it neighbours would enter each
    // other forever.
    q = aInvalidClr;
    return true;
  };
  for (int32_t y0 = win.Top; y0 <= win.Bottom; ++y0)
    for (int32_t x0 = win.Left; x0 <= win.Right; ++x0) {
      // Also skips pixels that earlier walks have painted.
      if (aSame(px(x0, y0), aInvalidClr)) continue;
      points.clear();
      if (enter(x0, y0)) frames.push_back(TWalkFrame{x0, y0, 0});
      while (!frames.empty()) {
        // Past the cut-off every further call returns at once: the walk is over.
        if (int32_t(points.size()) > kMaxWalkPoints) {
          // Frames left here would be resumed by the next walk. The unpainted rest of the figure
          // stays in the image, where the scan can start a new walk from it.
          frames.clear();
          break;
        }
        // This reference is good only until the push_back below, which may move the frames; the
        // target is computed and Next advanced before that.
        TWalkFrame& f = frames.back();
        if (f.Next == 8) {
          frames.pop_back();
          continue;
        }
        const int32_t x = f.X + kStepX[f.Next], y = f.Y + kStepY[f.Next];
        ++f.Next;
        if (enter(x, y)) frames.push_back(TWalkFrame{x, y, 0});
      }
      if (int32_t(points.size()) > kHullPoints) {
        // Converted to floating point because the hull routine works on TDynFPoints; it takes the
        // list by itself and what it leaves there is stored.
        TDynFPoints contour(points.size());
        std::transform(points.begin(), points.end(), contour.begin(), [](const TPoint& q) {
          return TFPoint{double(q.X), double(q.Y)};
        });
        M2dPolygonManager->ConvexHull(contour);
        aContours.push_back(std::move(contour));
      }
    }
  // Success means that the window was scanned, even if no figure was large enough.
  return true;
}

// The per-format form: each region of interest, rounded, is the valid rectangle of one kernel run.
template <class A, class Build, class Kernel>
bool ContourForm(TRastProcessor* p, TBitmap* aBmp, TPixelFormat aFormat, TDynDynFPoints& aContours, TRect* pValidRect,
                 Build&& aBuild, Kernel&& aKernel) {
  M2dManager->Clear_TDynDynFPoints(aContours);
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != aFormat) return false;
  A rows;
  if (!aBuild(aBmp, rows)) return false;
  TList* list = p->FPActProcessMinMaxSortList;
  // Without regions the kernel runs once with the caller's rectangle, which may be null for the
  // whole image.
  if (!list || list->Count() == 0) return aKernel(rows, pValidRect);
  // One region that succeeds is enough for true.
  bool result = false;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TRect region = M2dManager->TFRect_To_TRect(*static_cast<const TFRect*>(list->Items(i)));
    if (aKernel(rows, &region)) result = true;
  }
  return result;
}

}  // namespace

bool TRastProcessor::GetContours_TBitmap(TBitmap* aBmp, TDynDynFPoints& aContours, TColor aInvalidClr,
                                         TRect* pValidRect, TList* aInspectRoisList) {
  // Cleared before FrontEnd, so the list is empty even when no per-format form is reached.
  M2dManager->Clear_TDynDynFPoints(aContours);
  return FrontEnd(
      this, aBmp, pValidRect, aInspectRoisList,
      [&] { return GetContours_TBitmap8(aBmp, aContours, aInvalidClr, pValidRect); },
      [&] { return GetContours_TBitmap24(aBmp, aContours, aInvalidClr, pValidRect); },
      [&] { return GetContours_TBitmap32(aBmp, aContours, aInvalidClr, pValidRect); });
}

// Contours are not available for 8-bit bitmaps.
bool TRastProcessor::GetContours_TBitmap8(TBitmap*, TDynDynFPoints&, TColor, TRect*) { return false; }

bool TRastProcessor::GetContours_TBitmap24(TBitmap* aBmp, TDynDynFPoints& aContours, TColor aInvalidClr,
                                           TRect* pValidRect) {
  const TBGR24 background = RastManager->TColorToTBGR24(aInvalidClr);
  return ContourForm<TPConstBGR24sArray>(
      this, aBmp, pf24bit, aContours, pValidRect, Build24, [&](const TPConstBGR24sArray& r, TRect* v) {
        return GetContours_Scanline24(r, aBmp->Width(), aBmp->Height(), aContours, background, v);
      });
}

bool TRastProcessor::GetContours_TBitmap32(TBitmap* aBmp, TDynDynFPoints& aContours, TColor aInvalidClr,
                                           TRect* pValidRect) {
  // The background pixel carries fourth byte 0, and so does every erased pixel.
  RGBQUAD background = RastManager->TColorToTBGR32(aInvalidClr);
  background.rgbReserved = 0;
  return ContourForm<TPConstBGR32sArray>(
      this, aBmp, pf32bit, aContours, pValidRect, Build32, [&](const TPConstBGR32sArray& r, TRect* v) {
        return GetContours_Scanline32(r, aBmp->Width(), aBmp->Height(), aContours, background, v);
      });
}

bool TRastProcessor::GetContours_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                            int32_t ImageHeight, TDynDynFPoints& aContours, TBGR24 aInvalidClr,
                                            TRect* pValidRect) {
  return ContourRows(this, aScanLines, ImageWidth, ImageHeight, aContours, aInvalidClr, pValidRect, SameBGR24);
}

bool TRastProcessor::GetContours_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                            int32_t ImageHeight, TDynDynFPoints& aContours, RGBQUAD aInvalidClr,
                                            TRect* pValidRect) {
  return ContourRows(this, aScanLines, ImageWidth, ImageHeight, aContours, aInvalidClr, pValidRect, SameBGR32);
}

bool TRastProcessor::GetContours_Scanline8(const TPConstRGB8sArray&, int32_t, int32_t, TDynDynFPoints&, int32_t,
                                           TRect*) {
  return false;
}
