// Pixelize (random sample displacement) and mosaic (tiles).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Bitmap.h"
#include "raster/RastGVariable.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessLayers.h"
#include "rasterfx/RastSFXLayers.h"
#include "utility/MscUtility.h"

using namespace rastprocess;

namespace {

// In place: pixels above and to the left already hold their new values and may be picked again. At
// whole-pixel positions the interpolating sampler gives the plain one's pixel, so RastSFXer's
// UseInterpolation does not change the result.
template <int N, class A>
bool PixelizeRows(const TRastProcessor* p, const A& aScanLines, int32_t W, int32_t H, int32_t shiftPxls) {
  // Returns false without a write when there are no rows or the image is too wide; a shift of 0 is
  // not refused.
  if (aScanLines.empty() || W > MaxRowPixels) return false;
  H = int32_t(std::min<int64_t>(H, int64_t(aScanLines.size())));
  // Only the low eight bits of the shift count: 300 acts as 44 and 256 as 0. The result runs from
  // 0 to 1.
  const float s = float(shiftPxls & 255) / 255.0f;
  // The reach is a share of half the image size. With W = 200 and a shift of 51, s is 0.2 and mx
  // is 20; at 255 it is the full half, 100.
  const int32_t mx = int32_t(std::nearbyint(s * (float(W) / 2.0f)));
  const int32_t my = int32_t(std::nearbyint(s * (float(H) / 2.0f)));
  const TWindow win = KernelWindow(p->FPActImageProcessMinMax, W, H);
  if (win.Empty()) return true;
  for (int32_t y = win.y0; y <= win.y1; ++y) {
    uint8_t* row = reinterpret_cast<uint8_t*>(aScanLines[y]);
    for (int32_t x = win.x0; x <= win.x1; ++x) {
      // The declarators are evaluated from left to right, which fixes the order of the draws as f,
      // a, b for each pixel. Reordering them changes the picture obtained from a given random
      // sequence.
      const int32_t f = RandomValue(2), a = RandomValue(mx), b = RandomValue(my);
      // One f serves both axes, so the source lies down and to the right or up and to the left,
      // never on the other diagonal. The clamp is to the image, not the window: x = 5 with a = 12
      // and f = 0 gives -7 and reads column 0.
      const int32_t sx = std::clamp(f == 1 ? x + a : x - a, 0, W - 1);
      const int32_t sy = std::clamp(f == 1 ? y + b : y - b, 0, H - 1);
      // The source can be the very pixel being written, when both offsets are 0 or the clamp
      // brings it back; memmove allows that overlap, memcpy does not. All N bytes travel,
      // including the fourth of a 32-bit pixel.
      std::memmove(row + size_t(x) * N, reinterpret_cast<const uint8_t*>(aScanLines[sy]) + size_t(sx) * N, N);
    }
  }
  return true;
}

// Every window pixel of n receives the pixel of o at the upper-left corner of its tile; no
// averaging takes place. The tile grid starts at the image origin, not at the window, so separate
// regions share one grid and a corner may lie outside the window.
template <int N, class A>
bool MosaicRows(const TRastProcessor* p, const A& o, const A& n, int32_t W, int32_t H, int32_t t) {
  // Tiles of one pixel would change nothing, and the test also keeps a zero size away from the
  // divisions below.
  if (o.empty() || n.empty() || W > MaxRowPixels || t < 2) return false;
  // Both row arrays are indexed with the same range of y, so the shorter one sets the limit.
  H = int32_t(std::min<int64_t>(H, int64_t(std::min(o.size(), n.size()))));
  // These are the starts of the incomplete tiles at the right and bottom. With W = 10 and t = 4,
  // xEnd is 8 and columns 8 and 9 both take column 8. When W divides evenly xEnd equals W, but
  // then no x reaches it, so it is never used as an index.
  const int32_t xEnd = (W / t) * t, yEnd = (H / t) * t;
  const TWindow win = KernelWindow(p->FPActImageProcessMinMax, W, H);
  if (win.Empty()) return true;
  for (int32_t y = win.y0; y <= win.y1; ++y) {
    // The source row is the same for a whole output row, so it is chosen once here: for t = 4,
    // rows 4 to 7 all read row 4.
    const uint8_t* src = reinterpret_cast<const uint8_t*>(o[y < yEnd ? (y / t) * t : yEnd]);
    uint8_t* dst = reinterpret_cast<uint8_t*>(n[y]);
    for (int32_t x = win.x0; x <= win.x1; ++x)
      std::memcpy(dst + size_t(x) * N, src + size_t(x < xEnd ? (x / t) * t : xEnd) * N, N);
  }
  return true;
}

// The two-bitmap per-format form: both of aFormat, equal size; the kernel once per region of the
// active list (aRegions) or once with the active rectangle.
template <class A, class K>
bool TwoBitmapForm(TRastProcessor* p, TBitmap* oBmp, TBitmap* nBmp, TPixelFormat aFormat, bool aRegions, K&& aKernel) {
  // The kernel receives a single width and height for both images, so sizes and formats must agree
  // before any row is addressed.
  if (RastQueryer->IsEmpty_TBitmap(oBmp) || RastQueryer->IsEmpty_TBitmap(nBmp) || oBmp->PixelFormat() != aFormat ||
      nBmp->PixelFormat() != aFormat || oBmp->Width() != nBmp->Width() || oBmp->Height() != nBmp->Height())
    return false;
  A o, n;
  // Rows are built once and reused for every region; the kernel learns the current region from the
  // active rectangle, not from its arguments.
  if (!rastsfx::BuildRows(oBmp, o) || !rastsfx::BuildRows(nBmp, n)) return false;
  const int32_t w = nBmp->Width(), h = nBmp->Height();
  if (!aRegions) return aKernel(o, n, w, h);
  return RegionLoop(p, [&] { return aKernel(o, n, w, h); });
}

}  // namespace

// ---- Pixelize ----

bool TRastProcessor::Pixelize_TBitmap(TBitmap* aBmp, int32_t shiftPxls, TRect* pPrcMinMax, TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return Pixelize_TBitmap8(aBmp, shiftPxls); },
      [&] { return Pixelize_TBitmap24(aBmp, shiftPxls); }, [&] { return Pixelize_TBitmap32(aBmp, shiftPxls); });
}

bool TRastProcessor::Pixelize_TBitmap24(TBitmap* aBmp, int32_t shiftPxls) {
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return Pixelize_Scanline24(r, w, h, shiftPxls);
  });
}

bool TRastProcessor::Pixelize_TBitmap32(TBitmap* aBmp, int32_t shiftPxls) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return Pixelize_Scanline32(r, w, h, shiftPxls);
  });
}

// The 8-bit form displaces palette indices in a single run with the active rectangle, without a
// region loop.
bool TRastProcessor::Pixelize_TBitmap8(TBitmap* aBmp, int32_t shiftPxls) {
  TPConstRGB8sArray rows;
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit ||
      !RastManager->CreateRGB8Scanlines_TBitmap(aBmp, rows))
    return false;
  return Pixelize_Scanline8(rows, aBmp->Width(), aBmp->Height(), shiftPxls);
}

bool TRastProcessor::Pixelize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                         int32_t shiftPxls) {
  return PixelizeRows<3>(this, aScanLines, ImageWidth, ImageHeight, shiftPxls);
}
bool TRastProcessor::Pixelize_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                         int32_t shiftPxls) {
  return PixelizeRows<4>(this, aScanLines, ImageWidth, ImageHeight, shiftPxls);
}
bool TRastProcessor::Pixelize_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                        int32_t shiftPxls) {
  return PixelizeRows<1>(this, aScanLines, ImageWidth, ImageHeight, shiftPxls);
}

// ---- Mosaic ----

bool TRastProcessor::Mosaic_TBitmap(TBitmap* aBmp, int32_t tilePxls, TRect* pPrcMinMax, TList* aInspectRoisList) {
  // The destructor runs on every way out, the early return and exceptions included, so the
  // processor does not keep the caller's list pointer and the scratch copy is not left allocated.
  struct TRelease {
    TRastProcessor* p;
    ~TRelease() {
      p->FPActProcessMinMaxSortList = nullptr;
      RastScratchBmp1->FreeImage();
    }
  } release{this};
  // Mosaic does not use FrontEnd, so the region list is set by hand here; the rectangle follows in
  // Mosaic_TBitmap0.
  FPActProcessMinMaxSortList = aInspectRoisList;
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  // The unchanged copy is the source and aBmp the target. RastScratchBmp1 is not local to this
  // call, so anything else that keeps an image in it loses that image here.
  RastManager->CopyTBitmap(aBmp, RastScratchBmp1);
  return Mosaic_TBitmap0(RastScratchBmp1, aBmp, tilePxls, pPrcMinMax);
}

// Sets only the rectangle. A caller that comes here directly gets whatever region list the
// processor holds at that moment.
bool TRastProcessor::Mosaic_TBitmap0(TBitmap* oBmp, TBitmap* nBmp, int32_t tilePxls, TRect* pPrcMinMax) {
  if (RastQueryer->IsEmpty_TBitmap(oBmp) || RastQueryer->IsEmpty_TBitmap(nBmp) ||
      oBmp->PixelFormat() != nBmp->PixelFormat())
    return false;
  struct TRelease {
    TRastProcessor* p;
    // The pointer is cleared, not put back to an earlier value, so a rectangle set before the call
    // is gone afterwards.
    ~TRelease() { p->FPActImageProcessMinMax = nullptr; }
  } release{this};
  FPActImageProcessMinMax = pPrcMinMax;
  switch (oBmp->PixelFormat()) {
    case pf8bit: return Mosaic_TBitmap8(oBmp, nBmp, tilePxls);
    case pf24bit: return Mosaic_TBitmap24(oBmp, nBmp, tilePxls);
    case pf32bit: return Mosaic_TBitmap32(oBmp, nBmp, tilePxls);
    default: return false;
  }
}

bool TRastProcessor::Mosaic_TBitmap24(TBitmap* oBmp, TBitmap* nBmp, int32_t tilePxls) {
  // The true asks for one run per region; the 8-bit form below passes false and runs once with the
  // rectangle.
  return TwoBitmapForm<TPConstBGR24sArray>(
      this, oBmp, nBmp, pf24bit, true,
      [&](auto& o, auto& n, int32_t w, int32_t h) { return Mosaic_Scanline24(o, n, w, h, tilePxls); });
}
bool TRastProcessor::Mosaic_TBitmap32(TBitmap* oBmp, TBitmap* nBmp, int32_t tilePxls) {
  return TwoBitmapForm<TPConstBGR32sArray>(
      this, oBmp, nBmp, pf32bit, true,
      [&](auto& o, auto& n, int32_t w, int32_t h) { return Mosaic_Scanline32(o, n, w, h, tilePxls); });
}
bool TRastProcessor::Mosaic_TBitmap8(TBitmap* oBmp, TBitmap* nBmp, int32_t tilePxls) {
  return TwoBitmapForm<TPConstRGB8sArray>(this, oBmp, nBmp, pf8bit, false, [&](auto& o, auto& n, int32_t w, int32_t h) {
    return Mosaic_Scanlines8(o, n, w, h, tilePxls);
  });
}

bool TRastProcessor::Mosaic_Scanline24(const TPConstBGR24sArray& o, const TPConstBGR24sArray& n, int32_t W, int32_t H,
                                       int32_t tilePxls) {
  return MosaicRows<3>(this, o, n, W, H, tilePxls);
}
bool TRastProcessor::Mosaic_Scanline32(const TPConstBGR32sArray& o, const TPConstBGR32sArray& n, int32_t W, int32_t H,
                                       int32_t tilePxls) {
  return MosaicRows<4>(this, o, n, W, H, tilePxls);
}
bool TRastProcessor::Mosaic_Scanlines8(const TPConstRGB8sArray& o, const TPConstRGB8sArray& n, int32_t W, int32_t H,
                                       int32_t tilePxls) {
  return MosaicRows<1>(this, o, n, W, H, tilePxls);
}
