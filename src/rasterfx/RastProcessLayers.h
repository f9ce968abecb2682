#pragma once
// The layers every raster-processor family shares, for the family files of RastProcess: the kernel
// window, the row walk, the front end, the region loop, the standard per-format form, row arrays by
// pixel size and the palette path. Internal to src/rasterfx.
#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>

#include "math2d/M2dManage.h"
#include "platform/List.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"

namespace rastprocess {

struct TWindow {
  int32_t x0, x1, y0, y1;
  bool Empty() const { return x1 < x0 || y1 < y0; }
};

// The inclusive kernel window: the whole image, or the active rectangle clamped into it (a rectangle
// outside the image clamps to its edge row or column; a reversed one is empty).
inline TWindow KernelWindow(const TRect* r, int32_t w, int32_t h) {
  if (!r) return TWindow{0, w - 1, 0, h - 1};
  return TWindow{std::max(0, std::min(r->Left, w - 1)), std::min(w - 1, std::max(r->Right, 0)),
                 std::max(0, std::min(r->Top, h - 1)), std::min(h - 1, std::max(r->Bottom, 0))};
}

// Runs aRow(pointer to the first window pixel, pixel count) over every window row. False for a nil
// row array or rows over the limit; true otherwise, also for an empty window.
template <int N, class A, class F>
bool ForWindow(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, const TRect* aRect, F&& aRow) {
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  const int32_t h = int32_t(std::min<int64_t>(ImageHeight, aScanLines.size()));
  const TWindow win = KernelWindow(aRect, ImageWidth, h);
  if (win.Empty()) return true;
  const int32_t n = win.x1 - win.x0 + 1;
  // Rows go in memory order, so a bottom-up bitmap goes last row first: walking memory backwards
  // row by row defeats the hardware prefetch and takes about twice as long on a large image.
  const bool bottomUp =
      reinterpret_cast<uintptr_t>(aScanLines[win.y1]) < reinterpret_cast<uintptr_t>(aScanLines[win.y0]);
  for (int32_t i = 0, rows = win.y1 - win.y0 + 1; i < rows; ++i)
    aRow(reinterpret_cast<uint8_t*>(aScanLines[bottomUp ? win.y1 - i : win.y0 + i]) + size_t(win.x0) * N, n);
  return true;
}

// Sets the active rectangle and region list for one front-end call and clears both on every way out.
class TActiveFields {
 public:
  TActiveFields(TRastProcessor* p, TRect* aRect, TList* aList) : FP(p) {
    FP->FPActImageProcessMinMax = aRect;
    FP->FPActProcessMinMaxSortList = aList;
  }
  ~TActiveFields() {
    FP->FPActImageProcessMinMax = nullptr;
    FP->FPActProcessMinMaxSortList = nullptr;
  }

 private:
  TRastProcessor* FP;
};

template <class F8, class F24, class F32>
bool FrontEnd(TRastProcessor* p, TBitmap* aBmp, TRect* pPrcMinMax, TList* aList, F8&& f8, F24&& f24, F32&& f32) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  TActiveFields active(p, pPrcMinMax, aList);
  switch (aBmp->PixelFormat()) {
    case pf8bit: return f8();
    case pf24bit: return f24();
    case pf32bit: return f32();
    default: return false;
  }
}

// The region loop: aKernel() once with the active rectangle when there is no region list, else once per
// region, each in turn the active rectangle on the image as the previous region left it; true once a
// run was. The caller's rectangle comes back on every way out.
template <class K>
bool RegionLoop(TRastProcessor* p, K&& aKernel) {
  TList* list = p->FPActProcessMinMaxSortList;
  if (!list || list->Count() == 0) return aKernel();
  TRect* saved = p->FPActImageProcessMinMax;
  bool result = false;
  try {
    for (int32_t i = 0; i < list->Count(); ++i) {
      TRect region = M2dManager->TFRect_To_TRect(*static_cast<const TFRect*>(list->Items(i)));
      p->FPActImageProcessMinMax = &region;
      if (aKernel()) result = true;
      p->FPActImageProcessMinMax = saved;
    }
  } catch (...) {
    p->FPActImageProcessMinMax = saved;
    throw;
  }
  return result;
}

// The standard per-format form: format and emptiness checks, the row array, and the region loop.
template <class A, class Build, class Kernel>
bool PerFormat(TRastProcessor* p, TBitmap* aBmp, TPixelFormat aFormat, Build&& aBuild, Kernel&& aKernel) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != aFormat) return false;
  A rows;
  if (!aBuild(aBmp, rows)) return false;
  const int32_t w = aBmp->Width(), h = aBmp->Height();
  return RegionLoop(p, [&] { return aKernel(rows, w, h); });
}

inline bool Build24(TBitmap* b, TPConstBGR24sArray& r) { return RastManager->CreateBGR24Scanlines_TBitmap(b, r); }
inline bool Build32(TBitmap* b, TPConstBGR32sArray& r) { return RastManager->CreateBGR32Scanlines_TBitmap(b, r); }

// The row array of N-byte pixels, its pixel format and its builder.
template <int N>
using TRowsOf =
    std::conditional_t<N == 1, TPConstRGB8sArray, std::conditional_t<N == 3, TPConstBGR24sArray, TPConstBGR32sArray>>;

constexpr TPixelFormat FormatOf(int N) { return N == 1 ? pf8bit : N == 3 ? pf24bit : pf32bit; }

template <int N>
bool BuildRows(TBitmap* b, TRowsOf<N>& r) {
  if constexpr (N == 1)
    return RastManager->CreateRGB8Scanlines_TBitmap(b, r);
  else if constexpr (N == 3)
    return Build24(b, r);
  else
    return Build32(b, r);
}

// The palette path: the 256 entries change, the indices stay.
template <class F>
bool PalettePath(TBitmap* aBmp, F&& aTableOp) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit) return false;
  TColorTable table{};
  int32_t count = 0;
  RastManager->GetTColorTable(aBmp, table, count);
  aTableOp(table);
  RastManager->AssignPalette_TColorTable(aBmp, table);
  return true;
}

inline uint8_t GreyOf(uint8_t b, uint8_t g, uint8_t r, TGrayScaleMethod m, const std::array<uint8_t, 766>& div3) {
  return m == gsRGB ? div3[b + g + r] : std::max({b, g, r});
}

}  // namespace rastprocess
