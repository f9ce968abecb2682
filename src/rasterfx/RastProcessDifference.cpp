// Image difference of the raster processor: a tolerance compare of two images that counts the
// differing pixels and repaints the destination as a difference map.
// Tests: tests/rasterfx/RastProcessTwoImageTest.cpp
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "math2d/M2dManage.h"
#include "math2d/M2dQuery.h"
#include "platform/List.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessLayers.h"
#include "rasterfx/RastProcessTwoImages.h"

using namespace rastprocess;

namespace {

// Compares a source image with a destination image, counts the pixels outside a per-channel
// tolerance and overwrites the destination with the result. Bitmap calls pass through
// DifferenceForm, which builds the rows and runs the kernel once or per region; raw buffers join
// at DifferenceKernel, which picks the scanline method for the pixel size. The 24- and 32-bit
// methods share DifferenceRows, while the 8-bit one compares palette colours and writes indices.
// Since the destination is both input and output, each pixel must be compared before it is
// painted. The field FAssignDifferPixelsInSingleColor chooses between one colour and a graded map
// at 32 bits.
inline uint8_t RedOf(TColor c) { return uint8_t(c & 0xFF); }
// A TColor has red in its lowest byte, while pixels store blue first: 0x102030 has red 0x30, green
// 0x20 and blue 0x10.
inline uint8_t GreenOf(TColor c) { return uint8_t((c >> 8) & 0xFF); }
inline uint8_t BlueOf(TColor c) { return uint8_t((c >> 16) & 0xFF); }

// The fields follow the byte order of a pixel, blue first. Callers fill them by position as {tolB,
// tolG, tolR}, so reordering the fields would silently swap tolerances.
struct TTolerance {
  uint8_t B, G, R;
  bool Match(const uint8_t* s, const uint8_t* d) const {
    // Each channel is judged alone and the limit is included: with tolerances of 10, differences
    // of 10, 10, 10 match, while 11, 0, 0 does not. Tolerance 0 asks for equality. The bytes are
    // promoted to int, so the subtraction may go negative before abs.
    return std::abs(s[0] - d[0]) <= B && std::abs(s[1] - d[1]) <= G && std::abs(s[2] - d[2]) <= R;
  }
};

// The 24- and 32-bit kernels over the common window: aPaint(dst pixel, differs, src pixel).
template <int N, class Rows>
bool DifferenceRows(TRastProcessor* p, const Rows& src, const Rows& dst, int32_t ImageWidth, int32_t ImageHeight,
                    double& aDifferPxls, TTolerance tol, const TColor* pDifferenceRGB, const TColor* pBackRGB,
                    const TRect* pValidRect) {
  // Set first so that every early return leaves a count of 0.
  aDifferPxls = 0;
  if (src.empty() || dst.empty() || ImageWidth > MaxRowPixels) return false;
  // Limited by the stated height and by both row arrays, so that neither is read past its end.
  const int32_t h = int32_t(std::min<int64_t>({int64_t(ImageHeight), int64_t(src.size()), int64_t(dst.size())}));
  TWindow w{};
  if (!ValidWindow(p, ImageWidth, h, pValidRect, w)) return false;
  // Defaults for a missing background colour: black with fourth byte 255. A colour from the caller
  // carries fourth byte 0 instead.
  uint8_t back[4] = {0, 0, 0, 255}, diff[4] = {0, 0, 0, 0};
  if (pBackRGB) back[0] = BlueOf(*pBackRGB), back[1] = GreenOf(*pBackRGB), back[2] = RedOf(*pBackRGB), back[3] = 0;
  if (pDifferenceRGB)
    diff[0] = BlueOf(*pDifferenceRGB), diff[1] = GreenOf(*pDifferenceRGB), diff[2] = RedOf(*pDifferenceRGB);
  // Grading needs four-byte pixels, a difference colour and the single-colour switch off. The
  // colour then only turns painting on; its value is not used, as the painted colours come from
  // DifferenceColorTable.
  const bool graded = N == 4 && pDifferenceRGB && !p->FAssignDifferPixelsInSingleColor;
  int64_t count = 0;
  for (int32_t y = w.y0; y <= w.y1; ++y) {
    // Both pointers start at the window's left column; x0 and x1 are inclusive, as are y0 and y1.
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src[y]) + size_t(w.x0) * N;
    uint8_t* d = reinterpret_cast<uint8_t*>(dst[y]) + size_t(w.x0) * N;
    for (int32_t x = w.x0; x <= w.x1; ++x, s += N, d += N) {
      if (tol.Match(s, d)) {
        // Matching pixels are overwritten too, so the old destination picture does not survive
        // inside the window.
        std::memcpy(d, back, N);
        continue;
      }
      ++count;
      if (graded) {
        // The sum must be taken before d is overwritten. It can reach 765 and is capped at 255 to
        // index the table: differences of 100, 100, 100 give 300 and select entry 255, while 5, 0,
        // 7 select entry 12.
        const uint32_t sum = uint32_t(std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]));
        std::memcpy(d, &DifferenceColorTable[std::min<uint32_t>(sum, 255)], 4);
      } else if (pDifferenceRGB) {
        // Without a difference colour the pixel is counted but keeps its destination value.
        std::memcpy(d, diff, N);
      }
    }
  }
  aDifferPxls = double(count);
  return true;
}

// The entry of aTable whose grey is nearest to aColor's, the lowest index on a tie.
uint8_t NearestGreyIndex(const TColorTable& aTable, TColor aColor) {
  // Grey is the plain average with integer division: red 30, green 60, blue 90 gives 60.
  const int32_t target = (RedOf(aColor) + GreenOf(aColor) + BlueOf(aColor)) / 3;
  // The starting distance exceeds any real one, which is at most 255, so entry 0 is always taken
  // first.
  int32_t best = 0, bestDist = 1 << 30;
  for (int32_t i = 0; i < 256; ++i) {
    const RGBQUAD& q = aTable[size_t(i)];
    const int32_t dist = std::abs((q.rgbRed + q.rgbGreen + q.rgbBlue) / 3 - target);
    // The strict comparison is what keeps the lowest index on a tie.
    if (dist < bestDist) best = i, bestDist = dist;
  }
  return uint8_t(best);
}

// Maps index i to grey i, so that one-byte pixels of a raw buffer, which carry no palette, can be
// compared as grey levels.
TColorTable GreyTable() {
  TColorTable t{};
  for (int i = 0; i < 256; ++i) t[size_t(i)] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  return t;
}

// The destination pixels of aRect (clipped to the image) kept aside and put back: the 32-bit form
// protects the next region with it.
template <int N>
class TSavedBlock {
 public:
  // Copies the block at construction, so the object must be created before the kernel paints. Only
  // a reference to the rows is kept; they must outlive it.
  TSavedBlock(const TRowsOf<N>& aRows, int32_t W, int32_t H, TRect r) : FRows(aRows) {
    FL = std::max(r.Left, 0), FR = std::min(r.Right, W - 1), FT = std::max(r.Top, 0), FB = std::min(r.Bottom, H - 1);
    // An empty rectangle leaves FBytes empty, which Restore takes as nothing to do. DifferenceForm
    // relies on this by passing right and bottom as -1 when no protection is needed.
    if (FL > FR || FT > FB) return;
    // Bytes per saved row: columns 10 to 19 at four bytes take 40. The rows are packed without
    // padding, so Restore must use the same n.
    const size_t n = size_t(FR - FL + 1) * N;
    FBytes.resize(n * size_t(FB - FT + 1));
    for (int32_t y = FT; y <= FB; ++y) std::memcpy(&FBytes[n * size_t(y - FT)], Row(y), n);
  }
  void Restore() {
    if (FBytes.empty()) return;
    const size_t n = size_t(FR - FL + 1) * N;
    for (int32_t y = FT; y <= FB; ++y) std::memcpy(Row(y), &FBytes[n * size_t(y - FT)], n);
  }

 private:
  uint8_t* Row(int32_t y) { return reinterpret_cast<uint8_t*>(FRows[y]) + size_t(FL) * N; }
  const TRowsOf<N>& FRows;
  // Inclusive bounds of the clipped block; the defaults describe an empty one.
  int32_t FL = 0, FR = -1, FT = 0, FB = -1;
  std::vector<uint8_t> FBytes;
};

// The kernel of N-byte pixels (the colour tables serve the 8-bit one only).
template <int N>
bool DifferenceKernel(TRastProcessor* p, const TRowsOf<N>& s, const TRowsOf<N>& d, int32_t W, int32_t H, double& aCount,
                      const TColorTable& srcTable, const TColorTable& dstTable, uint8_t tolR, uint8_t tolG,
                      uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect) {
  // The branches must be chosen at compile time, because the row types differ with N and each
  // scanline method accepts only its own.
  if constexpr (N == 1)
    return p->Difference_Scanline8(s, d, W, H, aCount, srcTable, dstTable, tolR, tolG, tolB, pDifferenceRGB, pBackRGB,
                                   pValidRect);
  else if constexpr (N == 3)
    return p->Difference_Scanline24(s, d, W, H, aCount, tolR, tolG, tolB, pDifferenceRGB, pBackRGB, pValidRect);
  else
    return p->Difference_Scanline32(s, d, W, H, aCount, tolR, tolG, tolB, pDifferenceRGB, pBackRGB, pValidRect);
}

// Rows over a bottom-up raw buffer.
template <int N>
void RawRows(void* aScan0, int32_t aRowBytes, int32_t aHeight, TRowsOf<N>& r) {
  if constexpr (N == 1)
    RastManager->CreateRGB8Scanlines(aScan0, aRowBytes, aHeight, true, r);
  else if constexpr (N == 3)
    RastManager->CreateBGR24Scanlines(aScan0, aRowBytes, aHeight, true, r);
  else
    RastManager->CreateBGR32Scanlines(aScan0, aRowBytes, aHeight, true, r);
}

// Common body of the three bitmap forms. It compares either the caller's rectangle or, when the
// list has entries, each region in turn, and pValidRect is then not used.
template <int N>
bool DifferenceForm(TRastProcessor* p, TBitmap* srcBmp, TBitmap* dstBmp, double& aDifferPxls, uint8_t tolR,
                    uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect,
                    TList* aInspectRoisList) {
  aDifferPxls = 0;
  if (!SameFormatAndSize(srcBmp, dstBmp, FormatOf(N), true)) return false;
  TRowsOf<N> s, d;
  if (!BuildRows<N>(srcBmp, s) || !BuildRows<N>(dstBmp, d)) return false;
  TColorTable srcTable{}, dstTable{};
  // Only 8-bit pixels need a palette; the other sizes pass the zeroed tables on unread. The entry
  // counts returned in n are not used.
  if constexpr (N == 1) {
    int32_t n = 0;
    RastManager->GetTColorTable(srcBmp, srcTable, n);
    RastManager->GetTColorTable(dstBmp, dstTable, n);
  }
  const int32_t W = std::min(srcBmp->Width(), dstBmp->Width()), H = std::min(srcBmp->Height(), dstBmp->Height());
  // The count goes to a variable named by the caller, so the same lambda can fill the total or the
  // count of one region.
  auto kernel = [&](TRect* r, double& count) {
    return DifferenceKernel<N>(p, s, d, W, H, count, srcTable, dstTable, tolR, tolG, tolB, pDifferenceRGB, pBackRGB, r);
  };
  TList* list = aInspectRoisList;
  if (!list || list->Count() == 0) {
    // The kernel's result is not passed on: a rectangle that leaves nothing to compare gives true
    // with a count of 0.
    kernel(pValidRect, aDifferPxls);
    return true;
  }
  // Each region receives its own count and the total is their sum, so a differing pixel in two
  // overlapping regions can be counted twice.
  for (int32_t k = 0; k < list->Count(); ++k) {
    auto* region = static_cast<TDifferRegion*>(list->Items(k));
    TRect rect = M2dManager->TFRect_To_TRect(region->drRect);
    // The kernel paints over the destination, so an overlap with the next region would be compared
    // as difference map instead of picture. The overlap is saved before region k is painted and
    // put back afterwards, which lets region k + 1 see the original pixels and leave its own
    // result there.
    if constexpr (N == 4) {
      TRect common{};
      const bool protect =
          k + 1 < list->Count() &&
          M2dQueryer->IntersectedOrInSide_TRect(
              rect, M2dManager->TFRect_To_TRect(static_cast<TDifferRegion*>(list->Items(k + 1))->drRect), &common);
      TSavedBlock<N> saved(d, dstBmp->Width(), dstBmp->Height(), protect ? common : TRect{0, 0, -1, -1});
      if (kernel(&rect, region->drDifferPxls)) aDifferPxls += region->drDifferPxls;
      // Must follow the kernel call; the restored pixels do not change the count already taken for
      // this region.
      saved.Restore();
    } else {
      if (kernel(&rect, region->drDifferPxls)) aDifferPxls += region->drDifferPxls;
    }
  }
  return true;
}

// Leaves dstBmp as the picture to compare and paints its copy in nBmp instead.
template <int N>
bool DifferenceForm01(TRastProcessor* p, TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, double& aDifferPxls,
                      uint8_t tolR, uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB,
                      TRect* pValidRect, TList* aInspectRoisList) {
  aDifferPxls = 0;
  // nBmp must not be the source: the copy below would replace the source picture before it was
  // compared.
  if (!SameFormatAndSize(srcBmp, dstBmp, FormatOf(N)) || !nBmp || nBmp == srcBmp) return false;
  // The copy has to be complete before the comparison, as nBmp then serves as both second image
  // and output.
  RastManager->CopyTBitmap(dstBmp, nBmp);
  return DifferenceForm<N>(p, srcBmp, nBmp, aDifferPxls, tolR, tolG, tolB, pDifferenceRGB, pBackRGB, pValidRect,
                           aInspectRoisList);
}

// Puts the service's single-colour switch back on every way out of the front end.
class TSingleColorSwitch {
 public:
  // The old value is read in the initializer list, before the body overwrites the field.
  TSingleColorSwitch(TRastProcessor* p, bool aValue) : FP(p), FSaved(p->FAssignDifferPixelsInSingleColor) {
    FP->FAssignDifferPixelsInSingleColor = aValue;
  }
  // Runs on exceptions as well, such as the ERangeError thrown by the 8-bit kernel.
  ~TSingleColorSwitch() { FP->FAssignDifferPixelsInSingleColor = FSaved; }

 private:
  TRastProcessor* FP;
  bool FSaved;
};

}  // namespace

bool TRastProcessor::DifferRgbSum(uint8_t r1, uint8_t r2, uint8_t g1, uint8_t g2, uint8_t b1, uint8_t b2,
                                  uint32_t& diffRgbSum) {
  // Arguments come in pairs by channel, not by colour: r1, r2, then g1, g2, then b1, b2. Colours
  // (10, 20, 30) and (12, 17, 30) give 2 + 3 + 0 = 5; the largest sum is 765.
  diffRgbSum = uint32_t(std::abs(r1 - r2) + std::abs(g1 - g2) + std::abs(b1 - b2));
  return diffRgbSum > 0;
}

// Front end for all formats. The forms' results are dropped, so true means that the format was
// supported, and the count has to be read from aDifferPxls.
bool TRastProcessor::Difference_TBitmap(TBitmap* srcBmp, TBitmap* dstBmp, double& aDifferPxls, uint8_t tolR,
                                        uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB,
                                        TRect* pValidRect, TList* aInspectRoisList,
                                        bool blAssignDiffPixelsInSingleColor) {
  aDifferPxls = 0;
  if (!SameFormatAndSize(srcBmp, dstBmp, pfDevice, true)) return false;
  TColor black = 0;
  // The pointer refers to a local that lives until this method returns, which covers the calls
  // below. It also means that the default background at 32 bits has fourth byte 0 here, not the
  // 255 of DifferenceRows.
  if (!pBackRGB) pBackRGB = &black;
  // Holds for this call only. The per-format methods do not set the switch, so calling them
  // directly uses the field as it stands.
  TSingleColorSwitch single(this, blAssignDiffPixelsInSingleColor);
  switch (srcBmp->PixelFormat()) {
    case pf8bit:
      Difference_TBitmap8(srcBmp, dstBmp, aDifferPxls, tolR, tolG, tolB, pDifferenceRGB, pBackRGB, pValidRect,
                          aInspectRoisList);
      return true;
    case pf24bit:
      Difference_TBitmap24(srcBmp, dstBmp, aDifferPxls, tolR, tolG, tolB, pDifferenceRGB, pBackRGB, pValidRect,
                           aInspectRoisList);
      return true;
    case pf32bit:
      Difference_TBitmap32(srcBmp, dstBmp, aDifferPxls, tolR, tolG, tolB, pDifferenceRGB, pBackRGB, pValidRect,
                           aInspectRoisList);
      return true;
    default: return false;  // nothing was compared: not a success
  }
}

// A null pBackRGB is allowed here: the kernel then paints black, and only three bytes of its
// default are copied.
bool TRastProcessor::Difference_TBitmap24(TBitmap* srcBmp, TBitmap* dstBmp, double& aDifferPxls, uint8_t tolR,
                                          uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB,
                                          TRect* pValidRect, TList* aInspectRoisList) {
  return DifferenceForm<3>(this, srcBmp, dstBmp, aDifferPxls, tolR, tolG, tolB, pDifferenceRGB, pBackRGB, pValidRect,
                           aInspectRoisList);
}

bool TRastProcessor::Difference_TBitmap32(TBitmap* srcBmp, TBitmap* dstBmp, double& aDifferPxls, uint8_t tolR,
                                          uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB,
                                          TRect* pValidRect, TList* aInspectRoisList) {
  return DifferenceForm<4>(this, srcBmp, dstBmp, aDifferPxls, tolR, tolG, tolB, pDifferenceRGB, pBackRGB, pValidRect,
                           aInspectRoisList);
}

// With null colours the 8-bit kernel falls back to index 0 for matching and 255 for differing
// pixels, before its check for equal indices.
bool TRastProcessor::Difference_TBitmap8(TBitmap* srcBmp, TBitmap* dstBmp, double& aDifferPxls, uint8_t tolR,
                                         uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB,
                                         TRect* pValidRect, TList* aInspectRoisList) {
  return DifferenceForm<1>(this, srcBmp, dstBmp, aDifferPxls, tolR, tolG, tolB, pDifferenceRGB, pBackRGB, pValidRect,
                           aInspectRoisList);
}

// Unlike Difference_TBitmap, this returns the result of the per-format form, so a missing nBmp is
// reported as false. No region list is passed on; whole images or pValidRect are compared.
bool TRastProcessor::Difference_TBitmap01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, double& aDifferPxls,
                                          uint8_t tolR, uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB,
                                          TColor* pBackRGB, TRect* pValidRect) {
  aDifferPxls = 0;
  if (!SameFormatAndSize(srcBmp, dstBmp)) return false;
  switch (srcBmp->PixelFormat()) {
    case pf8bit:
      return Difference_TBitmap8_01(srcBmp, dstBmp, nBmp, aDifferPxls, tolR, tolG, tolB, pDifferenceRGB, pBackRGB,
                                    pValidRect);
    case pf24bit:
      return Difference_TBitmap24_01(srcBmp, dstBmp, nBmp, aDifferPxls, tolR, tolG, tolB, pDifferenceRGB, pBackRGB,
                                     pValidRect, nullptr);
    case pf32bit:
      return Difference_TBitmap32_01(srcBmp, dstBmp, nBmp, aDifferPxls, tolR, tolG, tolB, pDifferenceRGB, pBackRGB,
                                     pValidRect);
    default: return false;
  }
}

// The one copying form that accepts a region list; the 8- and 32-bit ones pass null for it.
bool TRastProcessor::Difference_TBitmap24_01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, double& aDifferPxls,
                                             uint8_t tolR, uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB,
                                             TColor* pBackRGB, TRect* pValidRect, TList* aInspectRoisList) {
  return DifferenceForm01<3>(this, srcBmp, dstBmp, nBmp, aDifferPxls, tolR, tolG, tolB, pDifferenceRGB, pBackRGB,
                             pValidRect, aInspectRoisList);
}

bool TRastProcessor::Difference_TBitmap32_01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, double& aDifferPxls,
                                             uint8_t tolR, uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB,
                                             TColor* pBackRGB, TRect* pValidRect) {
  return DifferenceForm01<4>(this, srcBmp, dstBmp, nBmp, aDifferPxls, tolR, tolG, tolB, pDifferenceRGB, pBackRGB,
                             pValidRect, nullptr);
}

bool TRastProcessor::Difference_TBitmap8_01(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, double& aDifferPxls,
                                            uint8_t tolR, uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB,
                                            TColor* pBackRGB, TRect* pValidRect) {
  return DifferenceForm01<1>(this, srcBmp, dstBmp, nBmp, aDifferPxls, tolR, tolG, tolB, pDifferenceRGB, pBackRGB,
                             pValidRect, nullptr);
}

bool TRastProcessor::Difference_Scanline24(const TPConstBGR24sArray& srcScanLines,
                                           const TPConstBGR24sArray& dstScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, double& aDifferPxls, uint8_t tolR, uint8_t tolG,
                                           uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect) {
  // The tolerances arrive as red, green, blue and are turned round to match the byte order of the
  // pixels.
  return DifferenceRows<3>(this, srcScanLines, dstScanLines, ImageWidth, ImageHeight, aDifferPxls,
                           TTolerance{tolB, tolG, tolR}, pDifferenceRGB, pBackRGB, pValidRect);
}

bool TRastProcessor::Difference_Scanline32(const TPConstBGR32sArray& srcScanLines,
                                           const TPConstBGR32sArray& dstScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, double& aDifferPxls, uint8_t tolR, uint8_t tolG,
                                           uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect) {
  return DifferenceRows<4>(this, srcScanLines, dstScanLines, ImageWidth, ImageHeight, aDifferPxls,
                           TTolerance{tolB, tolG, tolR}, pDifferenceRGB, pBackRGB, pValidRect);
}

bool TRastProcessor::Difference_Scanline8(const TPConstRGB8sArray& srcScanLines, const TPConstRGB8sArray& dstScanLines,
                                          int32_t ImageWidth, int32_t ImageHeight, double& aDifferPxls,
                                          TColorTable srcColorTable, TColorTable dstColorTable, uint8_t tolR,
                                          uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB,
                                          TRect* pValidRect) {
  aDifferPxls = 0;
  // Negative colours are refused by exception before any pixel is read or written; the count is
  // already 0.
  if ((pBackRGB && *pBackRGB < 0) || (pDifferenceRGB && *pDifferenceRGB < 0)) throw ERangeError();
  uint8_t backIndex = pBackRGB ? NearestGreyIndex(dstColorTable, *pBackRGB) : 0;
  // A null difference colour still paints here, with index 255, whereas DifferenceRows leaves such
  // pixels alone.
  uint8_t diffIndex = pDifferenceRGB ? NearestGreyIndex(dstColorTable, *pDifferenceRGB) : 255;
  // Two different colours can share a nearest entry: pure red and pure green both average 85.
  // Fixed, distinct indices then keep matching and differing pixels apart in the result.
  if (backIndex == diffIndex) backIndex = 0, diffIndex = 250;
  if (srcScanLines.empty() || dstScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  const int32_t h =
      int32_t(std::min<int64_t>({int64_t(ImageHeight), int64_t(srcScanLines.size()), int64_t(dstScanLines.size())}));
  TWindow w{};
  if (!ValidWindow(this, ImageWidth, h, pValidRect, w)) return false;
  const TTolerance tol{tolB, tolG, tolR};
  int64_t count = 0;
  for (int32_t y = w.y0; y <= w.y1; ++y) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(srcScanLines[y]);
    uint8_t* d = reinterpret_cast<uint8_t*>(dstScanLines[y]);
    for (int32_t x = w.x0; x <= w.x1; ++x) {
      // Each image is read through its own table, so equal indices may differ and different
      // indices may match. What counts is the colour, not the index.
      const RGBQUAD& a = srcColorTable[s[x]];
      const RGBQUAD& b = dstColorTable[d[x]];
      const uint8_t ca[3] = {a.rgbBlue, a.rgbGreen, a.rgbRed}, cb[3] = {b.rgbBlue, b.rgbGreen, b.rgbRed};
      if (tol.Match(ca, cb)) {
        // The index written has its meaning in the destination's table, which is why the nearest
        // entries were looked up there.
        d[x] = backIndex;
      } else {
        ++count;
        d[x] = diffIndex;
      }
    }
  }
  aDifferPxls = double(count);
  return true;
}

// Accepts only a buffer with the bitmap's exact size and pixel size, then treats the bitmap itself
// as a second raw buffer.
bool TRastProcessor::Difference_TBitmap_Scan0(TBitmap* srcBmp, void* pDstScan0, int32_t dstImgWidth,
                                              int32_t dstImgHeight, int32_t dstImgRowBytes, int32_t dstImgBytesPerPixel,
                                              double& aDifferPxls, uint8_t tolR, uint8_t tolG, uint8_t tolB,
                                              TColor* pDifferenceRGB, TColor* pBackRGB, TRect* pValidRect) {
  aDifferPxls = 0;
  if (RastQueryer->IsEmpty_TBitmap(srcBmp) || !pDstScan0 || dstImgWidth <= 0 || dstImgHeight <= 0) return false;
  if (RastQueryer->GetPixelFormatBytes(srcBmp->PixelFormat()) != dstImgBytesPerPixel ||
      srcBmp->Width() != dstImgWidth || srcBmp->Height() != dstImgHeight)
    return false;
  void* scan0 = nullptr;
  int32_t rowBytes = 0, bits = 0;
  bool upward = true;
  // Below 8 bits the division by 8 further down would give 0 bytes per pixel.
  if (!RastManager->GetTBitmapScan0Data(srcBmp, scan0, rowBytes, bits, upward) || bits < 8) return false;
  // The null colour table makes one-byte destination pixels count as grey levels.
  return Difference_Scan0_Scan0(scan0, srcBmp->Width(), srcBmp->Height(), rowBytes, bits / 8, pDstScan0, dstImgWidth,
                                dstImgHeight, dstImgRowBytes, dstImgBytesPerPixel, aDifferPxls, tolR, tolG, tolB,
                                pDifferenceRGB, pBackRGB, nullptr, pValidRect);
}

bool TRastProcessor::Difference_Scan0_Scan0(void* psrcScan0, int32_t srcImgWidth, int32_t srcImgHeight,
                                            int32_t srcImgRowBytes, int32_t srcImgBytesPerPixel, void* pDstScan0,
                                            int32_t dstImgWidth, int32_t dstImgHeight, int32_t dstImgRowBytes,
                                            int32_t dstImgBytesPerPixel, double& aDifferPxls, uint8_t tolR,
                                            uint8_t tolG, uint8_t tolB, TColor* pDifferenceRGB, TColor* pBackRGB,
                                            PColorTable pDstClrTbl, TRect* pValidRect) {
  if (!psrcScan0 || !pDstScan0 || srcImgBytesPerPixel != dstImgBytesPerPixel) return false;
  // Buffers without a pixel, or rows shorter than their pixels, hold nothing to compare.
  const int64_t bpp = srcImgBytesPerPixel;
  // The products are formed in 64 bits, so a huge width cannot overflow. A width of 100 at 3 bytes
  // needs rows of at least 300 bytes; shorter or negative row sizes end here with count 0 and
  // true.
  if (srcImgWidth < 1 || srcImgHeight < 1 || dstImgWidth < 1 || dstImgHeight < 1 ||
      int64_t(srcImgRowBytes) < srcImgWidth * bpp || int64_t(dstImgRowBytes) < dstImgWidth * bpp) {
    aDifferPxls = 0;
    return true;
  }
  // Images of different sizes are compared over the common width and height only.
  const int32_t W = std::min(srcImgWidth, dstImgWidth), H = std::min(srcImgHeight, dstImgHeight);
  const TColorTable grey = GreyTable();
  // The pixel size travels as a type, because N must be a compile-time constant for the row type
  // and the kernel, while the actual size is known only at run time.
  auto compare = [&](auto aBytes) {
    constexpr int N = decltype(aBytes)::value;
    TRowsOf<N> s, d;
    RawRows<N>(psrcScan0, srcImgRowBytes, srcImgHeight, s);
    RawRows<N>(pDstScan0, dstImgRowBytes, dstImgHeight, d);
    // Both tables matter to one-byte pixels only. The source is always read as grey; the
    // destination uses the caller's table when there is one.
    DifferenceKernel<N>(this, s, d, W, H, aDifferPxls, grey, pDstClrTbl ? *pDstClrTbl : grey, tolR, tolG, tolB,
                        pDifferenceRGB, pBackRGB, pValidRect);
  };
  switch (srcImgBytesPerPixel) {
    case 1: compare(std::integral_constant<int, 1>{}); break;
    case 3: compare(std::integral_constant<int, 3>{}); break;
    case 4: compare(std::integral_constant<int, 4>{}); break;
    default: break;
  }
  return true;
}
