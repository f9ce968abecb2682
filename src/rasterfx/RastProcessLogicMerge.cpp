// Logic merge of two images: or, and, exclusive or and not, bitwise or with a tolerance per channel.
// Tests: tests/rasterfx/RastProcessTwoImageTest.cpp
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "math2d/M2dManage.h"
#include "platform/List.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessLayers.h"
#include "rasterfx/RastProcessTwoImages.h"

using namespace rastprocess;

namespace {

// The byte operators: a is the source value, b the destination value, tol the channel's tolerance.
struct TByteOr {
  // Ignores the tolerance, which lets the same operator serve with and without one.
  static uint8_t Op(uint8_t a, uint8_t b, uint8_t) { return uint8_t(a | b); }
};
struct TByteAnd {
  static uint8_t Op(uint8_t a, uint8_t b, uint8_t) { return uint8_t(a & b); }
};
struct TByteXor {
  static uint8_t Op(uint8_t a, uint8_t b, uint8_t) { return uint8_t(a ^ b); }
};
struct TByteAndNot {
  // Keeps the source bits that the destination lacks, so swapping the two images changes the
  // result.
  static uint8_t Op(uint8_t a, uint8_t b, uint8_t) { return uint8_t(a & ~b); }
};
struct TByteAndTol {
  // The limit is strict: with a tolerance of 10, source 100 and destination 109 give 109, but
  // destination 110 gives 0. A tolerance of 0 therefore gives 0 even for equal values. The
  // difference is taken as int and cannot wrap.
  static uint8_t Op(uint8_t a, uint8_t b, uint8_t tol) { return std::abs(a - b) < tol ? b : 0; }
};
struct TByteXorTol {
  // Here a difference equal to the tolerance still counts as equal: with 10, values 100 and 110
  // give 0, and 100 and 111 give 255.
  static uint8_t Op(uint8_t a, uint8_t b, uint8_t tol) { return std::abs(a - b) > tol ? 255 : 0; }
};
struct TByteAndNotTol {
  static uint8_t Op(uint8_t a, uint8_t b, uint8_t tol) {
    // t is either 0 or 255, so the test below asks whether the source lies near black when the two
    // values agree, or near white when they differ.
    const uint8_t t = TByteXorTol::Op(a, b, tol);
    // With a tolerance of 10, source 250 and destination 100 give t = 255, a distance of 5 and the
    // result 100. Source 200 against 100 gives a distance of 55 and the result 0. A destination
    // value of 0 gives 0 either way.
    return std::abs(a - t) < tol ? b : 0;
  }
};

// One operator over the window; KeepOrBlack: the tolerance xor and not keep the destination pixel
// when all three results are non-zero and black it out otherwise.
template <int N, class Op, bool KeepOrBlack, class Rows>
void MergeRows(const Rows& src, const Rows& dst, const TWindow& w, TBGR24 tol) {
  // In the byte order of the pixel, so one index serves the source, the destination and the
  // tolerance.
  const uint8_t tols[3] = {tol.B, tol.G, tol.R};
  // Both window ends are inclusive, here and in the column loop.
  for (int32_t y = w.y0; y <= w.y1; ++y) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src[y]) + size_t(w.x0) * N;
    uint8_t* d = reinterpret_cast<uint8_t*>(dst[y]) + size_t(w.x0) * N;
    for (int32_t x = w.x0; x <= w.x1; ++x, s += N, d += N) {
      // All three results exist before the first write, so source and destination may share the
      // same rows.
      const uint8_t r2 = Op::Op(s[2], d[2], tols[2]), g = Op::Op(s[1], d[1], tols[1]), b = Op::Op(s[0], d[0], tols[0]);
      if constexpr (KeepOrBlack) {
        // The results serve only as flags here: one zero is enough to black out the pixel, and a
        // kept pixel retains its own values rather than the operator's.
        if (!(r2 && g && b)) d[0] = d[1] = d[2] = 0;
      } else {
        d[0] = b, d[1] = g, d[2] = r2;
      }
      // The fourth byte comes from the source in both modes, even for a pixel that was blacked
      // out.
      if constexpr (N == 4) d[3] = s[3];
    }
  }
}

template <int N, class Rows>
bool MergeKernel(TRastProcessor* p, const Rows& src, const Rows& dst, int32_t ImageWidth, int32_t ImageHeight,
                 TLogicMode aMethod, const TRect* pValidRect, const TBGR24* pRGBTol) {
  if (src.empty() || dst.empty() || ImageWidth > MaxRowPixels) return false;
  // The height is cut to the shorter row array, so neither image is indexed past its last row.
  const int32_t h = int32_t(std::min<int64_t>({int64_t(ImageHeight), int64_t(src.size()), int64_t(dst.size())}));
  TWindow w{};
  // Without a usable window nothing is written, and the tolerance fields of the processor stay as
  // they were.
  if (!ValidWindow(p, ImageWidth, h, pValidRect, w)) return false;
  // No tolerance selects the plain bit operators. They ignore the tolerance argument, so the empty
  // one passed along has no influence.
  if (!pRGBTol) {
    switch (aMethod) {
      case lmOr: MergeRows<N, TByteOr, false>(src, dst, w, {}); return true;
      case lmAnd: MergeRows<N, TByteAnd, false>(src, dst, w, {}); return true;
      case lmXor: MergeRows<N, TByteXor, false>(src, dst, w, {}); return true;
      case lmNot: MergeRows<N, TByteAndNot, false>(src, dst, w, {}); return true;
      default: return false;
    }
  }
  // Stored before the mode is looked at, so a call with an unknown mode changes these fields too,
  // although it returns false.
  p->FRGBTolerance = *pRGBTol;
  p->FActByteTolerance = pRGBTol->B;  // blue is the last channel combined
  switch (aMethod) {
    // Or has no tolerance form and works as in the exact case.
    case lmOr: MergeRows<N, TByteOr, false>(src, dst, w, *pRGBTol); return true;
    case lmAnd: MergeRows<N, TByteAndTol, false>(src, dst, w, *pRGBTol); return true;
    // Xor and not pass true for KeepOrBlack: the operator's 255 would otherwise be written as a
    // colour.
    case lmXor: MergeRows<N, TByteXorTol, true>(src, dst, w, *pRGBTol); return true;
    case lmNot: MergeRows<N, TByteAndNotTol, true>(src, dst, w, *pRGBTol); return true;
    default: return false;
  }
}

// The 8-bit mask logic on indices, 0 being empty.
inline uint8_t MaskOp(TLogicMode m, uint8_t s, uint8_t d) {
  switch (m) {
    // The indices act as labels, not bits: source 3 on destination 5 stays 5, where a bitwise or
    // would give 7.
    case lmOr: return d == 0 ? s : d;
    // Where both are set the source index wins; an empty source clears the destination.
    case lmAnd: return d != 0 ? s : d;
    // Equal indices cancel to 0. Two different non-zero indices leave the destination, so 3 on 5
    // stays 5.
    case lmXor: return d == 0 ? s : (d == s ? 0 : d);
    // Not removes the source from the destination: a set source pixel clears it. The byte operator
    // for lmNot works the other way round and takes the destination bits out of the source. Other
    // modes would land here as well, so the caller has to reject them first.
    default: return s != 0 ? 0 : d;
  }
}

template <int N>
bool MergeForm(TRastProcessor* p, TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode method, TRect* pValidRect,
               TBGR24* pRGBTol) {
  using Rows = TRowsOf<N>;
  // Takes the region list from the processor's active field, so a list set by the front end
  // applies without being a parameter. Each run gets its rectangle as r, which is what the kernel
  // must use instead of pValidRect.
  return TwoImageForm<N>(srcBmp, dstBmp, p->FPActProcessMinMaxSortList, pValidRect,
                         [&](const Rows& s, const Rows& d, int32_t w, int32_t h, TRect* r) {
                           // The choice is made at compile time because the row types differ: the
                           // calls for the other pixel sizes would not compile with these arrays.
                           if constexpr (N == 1)
                             return p->LogicMerge_Scanline8(s, d, w, h, method, r, pRGBTol);
                           else if constexpr (N == 3)
                             return p->LogicMerge_Scanline24(s, d, w, h, method, r, pRGBTol);
                           else
                             return p->LogicMerge_Scanline32(s, d, w, h, method, r, pRGBTol);
                         });
}

template <int N>
bool MergeForm01(TRastProcessor* p, TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode method,
                 TRect* pValidRect, TBGR24* pRGBTol) {
  // Checked before the copy, so a mismatch leaves nBmp untouched.
  if (!SameFormatAndSize(srcBmp, dstBmp, FormatOf(N))) return false;
  if (!nBmp) return false;
  // The merge writes into its second image; working on a copy keeps dstBmp as it is. nBmp must not
  // be srcBmp, because this copy would replace the source before it is read.
  RastManager->CopyTBitmap(dstBmp, nBmp);
  // If this fails, nBmp has already been overwritten by the copy.
  return MergeForm<N>(p, srcBmp, nBmp, method, pValidRect, pRGBTol);
}

}  // namespace

bool TRastProcessor::LogicMerge_TBitmap(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode method, TRect* pValidRect,
                                        TList* aInspectRoisList, TBGR24* pRGBTol) {
  if (!SameFormatAndSize(srcBmp, dstBmp)) return false;
  // The active rectangle stays null because the caller's limit travels as pValidRect; only the
  // region list goes through the fields. Both are cleared again on return.
  TActiveFields active(this, nullptr, aInspectRoisList);
  // The formats were found equal above, so the source's format decides for both.
  switch (srcBmp->PixelFormat()) {
    case pf8bit: return LogicMerge_TBitmap8(srcBmp, dstBmp, method, pValidRect, pRGBTol);
    case pf24bit: return LogicMerge_TBitmap24(srcBmp, dstBmp, method, pValidRect, pRGBTol);
    case pf32bit: return LogicMerge_TBitmap32(srcBmp, dstBmp, method, pValidRect, pRGBTol);
    default: return false;
  }
}

bool TRastProcessor::LogicMerge_TBitmap24(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode method, TRect* pValidRect,
                                          TBGR24* pRGBTol) {
  // Called directly, without the front end, this uses whatever region list the active field holds,
  // normally none.
  return MergeForm<3>(this, srcBmp, dstBmp, method, pValidRect, pRGBTol);
}
bool TRastProcessor::LogicMerge_TBitmap32(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode method, TRect* pValidRect,
                                          TBGR24* pRGBTol) {
  return MergeForm<4>(this, srcBmp, dstBmp, method, pValidRect, pRGBTol);
}
bool TRastProcessor::LogicMerge_TBitmap8(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode method, TRect* pValidRect,
                                         TBGR24* pRGBTol) {
  return MergeForm<1>(this, srcBmp, dstBmp, method, pValidRect, pRGBTol);
}

bool TRastProcessor::LogicMerge_TBitmap01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode method,
                                          TRect* pValidRect, TBGR24* pRGBTol) {
  // This form takes no region list and does not set the active fields, unlike LogicMerge_TBitmap.
  if (!SameFormatAndSize(srcBmp, dstBmp)) return false;
  switch (srcBmp->PixelFormat()) {
    case pf8bit: return LogicMerge_TBitmap8_01(srcBmp, dstBmp, nBmp, method, pValidRect, pRGBTol);
    case pf24bit: return LogicMerge_TBitmap24_01(srcBmp, dstBmp, nBmp, method, pValidRect, pRGBTol);
    case pf32bit: return LogicMerge_TBitmap32_01(srcBmp, dstBmp, nBmp, method, pValidRect, pRGBTol);
    default: return false;
  }
}

bool TRastProcessor::LogicMerge_TBitmap24_01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode method,
                                             TRect* pValidRect, TBGR24* pRGBTol) {
  return MergeForm01<3>(this, srcBmp, dstBmp, nBmp, method, pValidRect, pRGBTol);
}
bool TRastProcessor::LogicMerge_TBitmap32_01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode method,
                                             TRect* pValidRect, TBGR24* pRGBTol) {
  return MergeForm01<4>(this, srcBmp, dstBmp, nBmp, method, pValidRect, pRGBTol);
}
bool TRastProcessor::LogicMerge_TBitmap8_01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode method,
                                            TRect* pValidRect, TBGR24* pRGBTol) {
  return MergeForm01<1>(this, srcBmp, dstBmp, nBmp, method, pValidRect, pRGBTol);
}

bool TRastProcessor::LogicMerge_Scanline24(const TPConstBGR24sArray& srcScanLines,
                                           const TPConstBGR24sArray& dstScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, TLogicMode aMethod, TRect* pValidRect,
                                           TBGR24* pRGBTol) {
  // Pixels are 3 bytes wide, so there is no fourth byte to carry over from the source.
  return MergeKernel<3>(this, srcScanLines, dstScanLines, ImageWidth, ImageHeight, aMethod, pValidRect, pRGBTol);
}

bool TRastProcessor::LogicMerge_Scanline32(const TPConstBGR32sArray& srcScanLines,
                                           const TPConstBGR32sArray& dstScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, TLogicMode aMethod, TRect* pValidRect,
                                           TBGR24* pRGBTol) {
  // Pixels are 4 bytes wide, and the fourth is copied from the source within the window.
  return MergeKernel<4>(this, srcScanLines, dstScanLines, ImageWidth, ImageHeight, aMethod, pValidRect, pRGBTol);
}

bool TRastProcessor::LogicMerge_Scanline8(const TPConstRGB8sArray& srcScanLines, const TPConstRGB8sArray& dstScanLines,
                                          int32_t ImageWidth, int32_t ImageHeight, TLogicMode aMethod,
                                          TRect* pValidRect, TBGR24*) {
  // MaskOp treats any mode it does not name as not, so higher values are refused here. This relies
  // on lmNot being the last of the modes.
  if (srcScanLines.empty() || dstScanLines.empty() || ImageWidth > MaxRowPixels || aMethod > lmNot) return false;
  const int32_t h =
      int32_t(std::min<int64_t>({int64_t(ImageHeight), int64_t(srcScanLines.size()), int64_t(dstScanLines.size())}));
  TWindow w{};
  if (!ValidWindow(this, ImageWidth, h, pValidRect, w)) return false;
  for (int32_t y = w.y0; y <= w.y1; ++y) {
    // One byte per pixel lets x index the row directly, so the window offset needs no scaling.
    const uint8_t* s = reinterpret_cast<const uint8_t*>(srcScanLines[y]);
    uint8_t* d = reinterpret_cast<uint8_t*>(dstScanLines[y]);
    // Only indices change; neither palette is consulted, so an index copied from the source shows
    // the destination's colour for it. The tolerance has no meaning for indices and is ignored.
    for (int32_t x = w.x0; x <= w.x1; ++x) d[x] = MaskOp(aMethod, s[x], d[x]);
  }
  return true;
}
