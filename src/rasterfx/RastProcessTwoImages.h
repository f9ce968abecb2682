#pragma once
// Helpers of the two-image families (logic merge and difference): the checks of a bitmap pair and the
// valid window. Internal to src/rasterfx.
#include <cstdint>

#include "math2d/M2dManage.h"
#include "platform/List.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessLayers.h"

namespace rastprocess {

// Both bitmaps present and not empty, of one pixel format (aFormat when given), and of one size unless
// aSizesMayDiffer.
inline bool SameFormatAndSize(TBitmap* a, TBitmap* b, TPixelFormat aFormat = pfDevice, bool aSizesMayDiffer = false) {
  if (RastQueryer->IsEmpty_TBitmap(a) || RastQueryer->IsEmpty_TBitmap(b)) return false;
  if (a->PixelFormat() != b->PixelFormat() || (aFormat != pfDevice && a->PixelFormat() != aFormat)) return false;
  return aSizesMayDiffer || (a->Width() == b->Width() && a->Height() == b->Height());
}

// The inclusive window of a two-image kernel: the image, or its strict intersection with *pValidRect
// (false unless Left < Right and Top < Bottom). The active processing rectangle plays no part.
inline bool ValidWindow(TRastProcessor* p, int32_t W, int32_t H, const TRect* pValidRect, TWindow& w) {
  if (W < 1 || H < 1) return false;
  TRect r{0, 0, W - 1, H - 1};
  if (pValidRect && !p->IntersectValidRect(r, *pValidRect, r)) return false;
  w = TWindow{r.Left, r.Right, r.Top, r.Bottom};
  return true;
}

// The per-format form of a same-size pair: rows of both, then aKernel(src rows, dst rows, width,
// height, valid rectangle) once per region of aList (each rounded to whole pixels) or once with
// pValidRect; true when any run is.
template <int N, class Kernel>
bool TwoImageForm(TBitmap* srcBmp, TBitmap* dstBmp, TList* aList, TRect* pValidRect, Kernel&& aKernel) {
  if (!SameFormatAndSize(srcBmp, dstBmp, FormatOf(N))) return false;
  TRowsOf<N> s, d;
  if (!BuildRows<N>(srcBmp, s) || !BuildRows<N>(dstBmp, d)) return false;
  const int32_t w = srcBmp->Width(), h = srcBmp->Height();
  if (!aList || aList->Count() == 0) return aKernel(s, d, w, h, pValidRect);
  bool result = false;
  for (int32_t i = 0; i < aList->Count(); ++i) {
    TRect region = M2dManager->TFRect_To_TRect(*static_cast<const TFRect*>(aList->Items(i)));
    if (aKernel(s, d, w, h, &region)) result = true;
  }
  return result;
}

}  // namespace rastprocess
