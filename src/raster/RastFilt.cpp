/*
 * Runs small weight kernels over bitmaps to sharpen, blur or find edges. Bitmap calls check their
 * input, make the destination a copy of the source, collect row pointers for both and hand them to
 * KernelPass, the one place where pixels are computed; the 8-bit form detours through two shared
 * 24-bit scratch bitmaps. The rectangle to process does not travel as an argument:
 * FilterBox_TBitmap parks it in FPActImageProcessMinMax and the Filter1 methods read it there. The
 * predefined kernels in FilterBoxes exist only between the service's construction and its release.
 */
#include "raster/RastFilt.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/RastGVariable.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"

TRastFilter* RastFilter = nullptr;

// clang-format off
const std::array<T3DRasFilterBox, FilterMethodCount> FilterBoxTable = {{
    {{{1, 1, 1}, {1, -2, 1}, {-1, -1, -1}}},     // fmEdgeDetect
    {{{-1, -5, 2}, {0, 1, -3}, {3, -1, 4}}},     // fmEdgeDetectEX
    {{{-1, -1, -1}, {-1, 8, -1}, {-1, -1, -1}}}, // fmLaplace
    {{{-1, -1, -1}, {-1, 9, -1}, {-1, -1, -1}}}, // fmHipass
    {{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}},     // fmSharpen
    {{{2, 2, 2}, {2, 0, 2}, {2, 2, 2}}},         // fmSoften
    {{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}},     // fmEdgeEnhance
    {{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}},         // fmGauss
    {{{-3, 3, -2}, {-5, 4, 2}, {-5, 4, 3}}},     // fmDryPaint
    {{{-2, -4, 3}, {-3, 2, 1}, {0, 1, 4}}},      // fmDryPaintLight
    {{{0, -3, 2}, {3, -1, -1}, {4, -4, 0}}},     // fmMonoType
    {{{4, -4, -2}, {-4, 1, 3}, {2, -4, 3}}},     // fmColorPencil
    {{{1, 0, 1}, {0, 0, 0}, {1, 0, -2}}},        // fmColorEmboss
    {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},         // fmBlur
    {{{1, 1, 1}, {3, -2, 1}, {-1, -1, -1}}},     // fmBurn
    {{{3, -5, 3}, {0, 5, 1}, {-5, 2, -4}}},      // fmColorNoise
    {{{3, 0, -3}, {3, 1, -3}, {3, 0, -3}}},      // fmBump
    {{{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}}},      // fmPrewittV
    {{{1, 1, 1}, {0, 0, 0}, {-1, -1, -1}}},      // fmPrewittH
    {{{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}}},      // fmSobelV
    {{{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}}},      // fmSobelH
    {{{0, 1, 2}, {1, 0, 1}, {2, 1, 0}}},         // fmDilation
    {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},         // fmMean
}};
// clang-format on

// fmGauss divides by 8 though its weights sum to 16: the result is twice as bright.
const std::array<uint8_t, FilterMethodCount> FilterDivisorTable = {1, 1, 1, 1, 1, 16, 1, 8, 1, 1, 2, 2,
                                                                   1, 9, 1, 4, 1, 1,  1, 1, 1, 1, 9};

// Empty until CreateObjects fills it and again after ReleaseObjects. KernelUsable refuses a kernel
// without rows, so the Filter0 and Filter_ methods return false outside that span.
std::array<TRasFilterBox, FilterMethodCount> FilterBoxes;

void RastFiltStartup() { RastFilter = TRastFilter::Create(); }
void RastFiltShutdown() { RastFilter->Free(); }

void TRastFilter::CreateObjects() {
  for (int32_t m = 0; m < FilterMethodCount; ++m) AssignFilterBox(FilterBoxes[m], FilterBoxTable[m]);
}

void TRastFilter::ReleaseObjects() {
  for (TRasFilterBox& fb : FilterBoxes) Release_TRasFilterBox(fb);
}

// ---- Kernel helpers ----

void TRastFilter::AssignFilterBox(TRasFilterBox& aFilterBox, const T3DRasFilterBox& frFilterbox) {
  // assign replaces whatever size the kernel had before, so the result is 3 x 3 even when a larger
  // kernel is passed in.
  aFilterBox.assign(3, std::vector<int16_t>(3));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) aFilterBox[i][j] = frFilterbox[i][j];
}

void TRastFilter::AssignFilterBox0(TRasFilterBox& toFilterBox, const TRasFilterBox& frFilterBox) {
  if (&toFilterBox != &frFilterBox) toFilterBox = frFilterBox;
}

void TRastFilter::Release_TRasFilterBox(TRasFilterBox& aRasFb) { aRasFb.clear(); }

// ---- The kernel pass ----

namespace {

// Index i of the table is the source index of i - aHalf clamped into 0..aSize-1: edges replicate.
std::vector<int32_t> ClampTable(int32_t aSize, int32_t aTaps, int32_t aHalf) {
  // One entry per pixel plus one per tap covers the highest index read, x + l = (aSize - 1) +
  // (aTaps - 1). With aSize 5, aTaps 3 and aHalf 1 the table is 0,0,1,2,3,4,4,4, so pixel 0
  // samples 0,0,1 and pixel 4 samples 3,4,4.
  std::vector<int32_t> t(size_t(aSize) + size_t(aTaps));
  for (size_t i = 0; i < t.size(); ++i) t[i] = std::clamp<int32_t>(int32_t(i) - aHalf, 0, aSize - 1);
  return t;
}

// Every row must hold as many weights as the first: the pass reads that many from each.
bool KernelUsable(const TRasFilterBox& aBox) {
  // Must come before the size of the first row is read, as that row sets the column count for the
  // whole kernel.
  if (aBox.empty() || aBox[0].empty()) return false;
  const size_t cols = aBox[0].size();
  return std::all_of(aBox.begin(), aBox.end(), [cols](const std::vector<int16_t>& r) { return r.size() >= cols; });
}

// Ties go to the even neighbour under the default rounding mode: 5 / 2 gives 2 and 7 / 2 gives 4.
// The clamp has to precede the cast, because converting a double outside the range of uint8_t is
// undefined; a sum of -40 ends as 0 and 300 with divisor 1 as 255.
uint8_t Channel(int64_t aSum, uint8_t aDivisor) {
  const double q = std::nearbyint(double(aSum) / aDivisor);  // halves to even
  return uint8_t(std::clamp(q, 0.0, 255.0));
}

// The pass on pixels of N bytes whose first three are blue, green, red; later bytes are not written.
template <int N, class Rows>
bool KernelPass(const Rows& oRows, const Rows& nRows, int32_t w, int32_t h, const TRasFilterBox& aBox, uint8_t aDivisor,
                const TRect* pRect) {
  // Sizes below 1 must be stopped here, since ClampTable would otherwise call std::clamp with an
  // upper bound below its lower one.
  if (w < 1 || h < 1 || w > MaxRowPixels || aDivisor == 0 || !KernelUsable(aBox)) return false;
  // The length test guards the begin() + h iterators of the null test that follows. Arrays may be
  // longer than h; the extra entries are neither checked nor used.
  if (oRows.size() < size_t(h) || nRows.size() < size_t(h)) return false;
  if (std::any_of(oRows.begin(), oRows.begin() + h, [](auto p) { return p == nullptr; }) ||
      std::any_of(nRows.begin(), nRows.begin() + h, [](auto p) { return p == nullptr; }))
    return false;
  const int32_t rows = int32_t(aBox.size()), cols = int32_t(aBox[0].size());
  // Both ends are inclusive, hence w - 1 and h - 1 and the <= in the loops below.
  int32_t left = 0, top = 0, right = w - 1, bottom = h - 1;
  if (pRect) {
    left = std::max(std::min(pRect->Left, w - 1), 0);
    top = std::max(std::min(pRect->Top, h - 1), 0);
    right = std::min(std::max(pRect->Right, 0), w - 1);
    bottom = std::min(std::max(pRect->Bottom, 0), h - 1);
  }
  // A rectangle with its bottom above its top, such as Top 5 and Bottom 2, leaves nothing to do
  // and counts as success. Left beyond right gets the same outcome, as the x loop then runs zero
  // times.
  if (bottom < top) return true;
  // The centre tap is size / 2 rounded down: 3 taps reach from x - 1 to x + 1, while 2 taps cover
  // x - 1 and x.
  const std::vector<int32_t> cx = ClampTable(w, cols, cols / 2), cy = ClampTable(h, rows, rows / 2);
  std::vector<const uint8_t*> src(rows);
  for (int32_t y = top; y <= bottom; ++y) {
    // The source row of each kernel row is looked up once per image row. For y = 0 and 3 kernel
    // rows these are rows 0, 0 and 1, the top row standing in for the one above it.
    for (int32_t k = 0; k < rows; ++k) src[k] = reinterpret_cast<const uint8_t*>(oRows[cy[y + k]]);
    uint8_t* d = reinterpret_cast<uint8_t*>(nRows[y]) + size_t(left) * N;
    for (int32_t x = left; x <= right; ++x, d += N) {
      // 64-bit sums, because a weight may be as large as 32767 and a kernel of any size is
      // accepted; at 255 per channel, a few hundred such taps would overflow 32 bits.
      int64_t b = 0, g = 0, r = 0;
      for (int32_t k = 0; k < rows; ++k) {
        const int16_t* wt = aBox[k].data();
        const uint8_t* s = src[k];
        for (int32_t l = 0; l < cols; ++l) {
          const uint8_t* p = s + size_t(cx[x + l]) * N;
          b += int64_t(wt[l]) * p[0];
          g += int64_t(wt[l]) * p[1];
          r += int64_t(wt[l]) * p[2];
        }
      }
      // With fmSharpen, a pixel of 100 whose four direct neighbours are 90 gives 5 * 100 - 4 * 90
      // = 140, and divisor 1 keeps it.
      d[0] = Channel(b, aDivisor);
      d[1] = Channel(g, aDivisor);
      d[2] = Channel(r, aDivisor);
    }
  }
  return true;
}

// Leaves the scratch bitmap without its image on every way out.
struct TReleaseImage {
  TBitmap* Bmp;
  ~TReleaseImage() { Bmp->FreeImage(); }
};

}  // namespace

// The row arrays must not share pixels: the pass reads neighbours from the old rows while writing
// the new ones, so filtering in place would feed results back into later sums.
bool TRastFilter::Filter1_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                                     int32_t ImageWidth, int32_t ImageHeight, const TRasFilterBox& FilterBox,
                                     uint8_t Divisor) {
  return KernelPass<3>(oScanLines, nScanLines, ImageWidth, ImageHeight, FilterBox, Divisor, FPActImageProcessMinMax);
}

bool TRastFilter::Filter1_Scanline32(const TPConstBGR32sArray& oScanLines, const TPConstBGR32sArray& nScanLines,
                                     int32_t ImageWidth, int32_t ImageHeight, const TRasFilterBox& FilterBox,
                                     uint8_t Divisor) {
  return KernelPass<4>(oScanLines, nScanLines, ImageWidth, ImageHeight, FilterBox, Divisor, FPActImageProcessMinMax);
}

bool TRastFilter::Filter0_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                                     int32_t ImageWidth, int32_t ImageHeight, TFilterMethod aFilterType) {
  // The index is tested before it reaches the tables, which hold FilterMethodCount entries each.
  if (aFilterType >= FilterMethodCount) return false;
  return Filter1_Scanline24(oScanLines, nScanLines, ImageWidth, ImageHeight, FilterBoxes[aFilterType],
                            FilterDivisorTable[aFilterType]);
}

bool TRastFilter::Filter0_Scanline32(const TPConstBGR32sArray& oScanLines, const TPConstBGR32sArray& nScanLines,
                                     int32_t ImageWidth, int32_t ImageHeight, TFilterMethod aFilterType) {
  if (aFilterType >= FilterMethodCount) return false;
  return Filter1_Scanline32(oScanLines, nScanLines, ImageWidth, ImageHeight, FilterBoxes[aFilterType],
                            FilterDivisorTable[aFilterType]);
}

// ---- Bitmap forms ----

namespace {

// The 24 and 32-bit forms: refusals before nBmp is touched, then nBmp a copy of oBmp that the kernel pass
// overwrites inside the processing rectangle.
template <class Rows>
bool FilterBitmap(TRastFilter* aFilter, TBitmap* oBmp, const TRasFilterBox& aBox, uint8_t aDivisor, TBitmap* nBmp,
                  TPixelFormat aFormat, bool (TRastManager::*aMakeRows)(TBitmap*, Rows&),
                  bool (TRastFilter::*aPass)(const Rows&, const Rows&, int32_t, int32_t, const TRasFilterBox&,
                                             uint8_t)) {
  if (!oBmp || oBmp->PixelFormat() != aFormat || RastQueryer->IsEmpty_TBitmap(oBmp) || !nBmp) return false;
  // KernelPass tests the divisor and kernel again, but by then nBmp would already have been
  // overwritten with the copy.
  if (aDivisor == 0 || !KernelUsable(aBox) || oBmp->Width() < 1 || oBmp->Height() < 1) return false;
  TBitmap copy;
  // Source and destination may be the same bitmap. The pixels are then first saved in a local
  // copy, which becomes the source and lives until the pass is done.
  if (oBmp == nBmp) {
    copy.Assign(oBmp);
    oBmp = &copy;
  }
  // This copy supplies what the pass does not write: the pixels outside the rectangle and, in
  // 32-bit images, each fourth byte.
  RastManager->CopyTBitmap(oBmp, nBmp);
  Rows o, n;
  (RastManager->*aMakeRows)(oBmp, o);
  (RastManager->*aMakeRows)(nBmp, n);
  return (aFilter->*aPass)(o, n, nBmp->Width(), nBmp->Height(), aBox, aDivisor);
}

}  // namespace

bool TRastFilter::FilterBox_TBitmap24(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor, TBitmap* nBmp) {
  return FilterBitmap(this, oBmp, aFilterBox, aDivisor, nBmp, pf24bit, &TRastManager::CreateBGR24Scanlines_TBitmap,
                      &TRastFilter::Filter1_Scanline24);
}

bool TRastFilter::FilterBox_TBitmap32(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor, TBitmap* nBmp) {
  return FilterBitmap(this, oBmp, aFilterBox, aDivisor, nBmp, pf32bit, &TRastManager::CreateBGR32Scanlines_TBitmap,
                      &TRastFilter::Filter1_Scanline32);
}

bool TRastFilter::FilterBox_TBitmap8(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor, TBitmap* nBmp) {
  // Unlike the 24 and 32-bit forms, this one also demands that nBmp is already 8-bit.
  // FilterBox_TBitmap and Filter_TBitmap see to that before they dispatch.
  if (!oBmp || !nBmp || oBmp->PixelFormat() != pf8bit || nBmp->PixelFormat() != pf8bit) return false;
  if (RastQueryer->IsEmpty_TBitmap(oBmp) || aDivisor == 0 || !KernelUsable(aFilterBox)) return false;
  // The scratch bitmaps are program-wide and exist only after RastGVariableStartup, so uses of
  // them must not overlap. The guards empty them on return, after the result has been copied out.
  const TReleaseImage release1{RastScratchBmp1}, release2{RastScratchBmp2};
  RastManager->CopyTBitmap(oBmp, RastScratchBmp1);
  RastManager->CopyTBitmap(nBmp, RastScratchBmp2);
  RastScratchBmp1->SetPixelFormat(pf24bit);
  RastScratchBmp2->SetPixelFormat(pf24bit);
  // Goes through the 24-bit form on this same object, so a rectangle set by FilterBox_TBitmap
  // still applies.
  const bool ok = FilterBox_TBitmap24(RastScratchBmp1, aFilterBox, aDivisor, RastScratchBmp2);
  // The 24-bit result is a copy of the source's conversion and kept its palette: back to 8 bits it
  // maps each colour onto the source's own colour table.
  RastScratchBmp2->SetPixelFormat(pf8bit);
  RastManager->CopyTBitmap(RastScratchBmp2, nBmp);
  return ok;
}

bool TRastFilter::FilterByFormat(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor, TBitmap* nBmp) {
  switch (oBmp->PixelFormat()) {
    case pf8bit: return FilterBox_TBitmap8(oBmp, aFilterBox, aDivisor, nBmp);
    case pf24bit: return FilterBox_TBitmap24(oBmp, aFilterBox, aDivisor, nBmp);
    case pf32bit: return FilterBox_TBitmap32(oBmp, aFilterBox, aDivisor, nBmp);
    default: return false;
  }
}

bool TRastFilter::FilterBox_TBitmap(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor, TBitmap* nBmp,
                                    TRect* pPrcMinMax) {
  if (!oBmp || !nBmp) return false;
  if (nBmp->PixelFormat() != oBmp->PixelFormat()) nBmp->SetPixelFormat(oBmp->PixelFormat());
  // Puts the field back to null on every exit, exceptions included. A pointer left behind would
  // confine later whole-image calls to an old rectangle that may no longer exist.
  struct TResetRect {
    TRect*& Field;
    ~TResetRect() { Field = nullptr; }
  } reset{FPActImageProcessMinMax};
  // Only the pointer is stored; the rectangle stays the caller's and is read while the pass runs.
  FPActImageProcessMinMax = pPrcMinMax;
  return FilterByFormat(oBmp, aFilterBox, aDivisor, nBmp);
}

bool TRastFilter::FilterBox_TBitmap1(TBitmap* oBmp, TFilterMethod aFilterMethod, TBitmap* nBmp) {
  if (RastQueryer->IsEmpty_TBitmap(oBmp) || aFilterMethod >= FilterMethodCount) return false;
  TRasFilterBox box;
  // Builds its own kernel from the constant table, so this method does not depend on the contents
  // of FilterBoxes.
  AssignFilterBox(box, FilterBoxTable[aFilterMethod]);
  return FilterBox_TBitmap(oBmp, box, FilterDivisorTable[aFilterMethod], nBmp, nullptr);
}

// Leaves FPActImageProcessMinMax alone; it is null outside FilterBox_TBitmap, which is what makes
// this a whole-image call.
bool TRastFilter::Filter_TBitmap(TBitmap* oBmp, TFilterMethod aFilterType, TBitmap* nBmp) {
  if (!oBmp || !nBmp || aFilterType >= FilterMethodCount) return false;
  if (nBmp->PixelFormat() != oBmp->PixelFormat()) nBmp->SetPixelFormat(oBmp->PixelFormat());
  return FilterByFormat(oBmp, FilterBoxes[aFilterType], FilterDivisorTable[aFilterType], nBmp);
}

bool TRastFilter::Filter_TBitmap8(TBitmap* oBmp, TFilterMethod aFilterType, TBitmap* nBmp) {
  if (aFilterType >= FilterMethodCount) return false;
  return FilterBox_TBitmap8(oBmp, FilterBoxes[aFilterType], FilterDivisorTable[aFilterType], nBmp);
}

bool TRastFilter::Filter_TBitmap24(TBitmap* oBmp, TFilterMethod aFilterType, TBitmap* nBmp) {
  if (aFilterType >= FilterMethodCount) return false;
  return FilterBox_TBitmap24(oBmp, FilterBoxes[aFilterType], FilterDivisorTable[aFilterType], nBmp);
}

bool TRastFilter::Filter_TBitmap32(TBitmap* oBmp, TFilterMethod aFilterType, TBitmap* nBmp) {
  if (aFilterType >= FilterMethodCount) return false;
  return FilterBox_TBitmap32(oBmp, FilterBoxes[aFilterType], FilterDivisorTable[aFilterType], nBmp);
}
