// The colour segmentation of the raster processor.
// Tests: tests/rasterfx/RastProcessRegionTest.cpp
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessLayers.h"
#include "rasterfx/RastProcessSeedFill.h"

using namespace rastprocess;

namespace {

// Region numbers run from 1 to 65,535; the cap also bounds the quadratic merge.
constexpr size_t kMaxEntries = 65536;

// Channels are widened to signed 32 bits so that differences can go negative and their squares do
// not wrap in a byte.
struct TBgr {
  int32_t B, G, R;
};
inline TBgr BgrOf(const TBGR24& p) { return TBgr{p.B, p.G, p.R}; }
inline TBgr BgrOf(const RGBQUAD& p) { return TBgr{p.rgbBlue, p.rgbGreen, p.rgbRed}; }

// The format is told by the pixel size. A 32-bit result gets 255 in its fourth byte, so that byte
// of the source is not carried over.
template <class TPixel>
TPixel PixelOf(const TBgr& c) {
  if constexpr (sizeof(TPixel) == 3)
    return TBGR24{uint8_t(c.B), uint8_t(c.G), uint8_t(c.R)};
  else
    return RGBQUAD{uint8_t(c.B), uint8_t(c.G), uint8_t(c.R), 255};
}

// The growth and merge tests: per channel |d| < tol, or dB^2 + dG^2 + dR^2 < the squared tolerance.
struct TTolerance {
  TColorSegmentMode Mode;
  int32_t R, G, B;
  int64_t Square;
  // Both tests are strict: with a tolerance of 10 a channel difference of 9 matches and 10 does
  // not.
  bool Match(const TBgr& a, const TBgr& b) const {
    const int32_t dB = a.B - b.B, dG = a.G - b.G, dR = a.R - b.R;
    if (Mode == csRgbTol) return std::abs(dR) < R && std::abs(dG) < G && std::abs(dB) < B;
    return int64_t(dB) * dB + int64_t(dG) * dG + int64_t(dR) * dR < Square;
  }
};

// sum / n to the nearest, ties to even.
inline int32_t RoundedMean(uint64_t sum, uint64_t n) {
  // n must not be 0. For n = 2, a sum of 5 gives q = 2, a tie on an even value, so 2; a sum of 7
  // gives q = 3, odd, so 4.
  const uint64_t q = sum / n, r = sum % n;
  return int32_t(2 * r > n || (2 * r == n && (q & 1)) ? q + 1 : q);
}

template <class TPixel>
bool SegmentRows(const std::vector<TConstRow<TPixel>*>& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                 const TRect* aRect, int16_t tolR, int16_t tolG, int16_t tolB, int32_t& aColorNum,
                 TColorSegmentMode aMode) {
  aColorNum = 0;
  // Tolerances below 10, negative ones included, count as 10; a seed therefore matches itself,
  // which keeps n above 0 for RoundedMean.
  const int32_t tR = std::max<int32_t>(tolR, 10), tG = std::max<int32_t>(tolG, 10), tB = std::max<int32_t>(tolB, 10);
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  const int32_t W = ImageWidth, H = int32_t(std::min<int64_t>(ImageHeight, int64_t(aScanLines.size())));
  if (W < 1 || H < 1) return false;
  const int32_t m = std::min({tR, tG, tB});
  // The per-channel tests take byte tolerances: a wider one is refused before anything is written.
  if (aMode == csRgbTol ? std::max({tR, tG, tB}) > 255 : m > 255) return false;
  // Growth in the distance mode uses the sum of the three squares: tolerances 10, 20 and 30 give
  // 1400, while the merge below uses 3 * 10 * 10 = 300.
  const TTolerance grow{aMode, tR, tG, tB, int64_t(tR) * tR + int64_t(tG) * tG + int64_t(tB) * tB};
  auto px = [&](int32_t x, int32_t y) -> TPixel& { return reinterpret_cast<TPixel*>(aScanLines[y])[x]; };

  // Labelling: nothing is written to the image until every pixel has its region.
  std::vector<uint16_t> label(size_t(W) * size_t(H), 0);
  // Entry 0 is a placeholder that makes the region number the index into seeds and entries, since
  // label 0 means not yet labelled.
  std::vector<TPixel> seeds{TPixel{}};
  std::vector<TBgr> entries{TBgr{0, 0, 0}};
  TPixelStack stack(W, H);
  for (int32_t y0 = 0; y0 < H; ++y0)
    for (int32_t x0 = 0; x0 < W; ++x0) {
      if (label[size_t(y0) * W + x0] != 0) continue;
      // One more region would wrap the 16-bit label to 0, the unlabelled mark. The image is still
      // untouched here and aColorNum is still 0.
      if (entries.size() == kMaxEntries) return false;
      const uint16_t L = uint16_t(entries.size());
      const TPixel seedPixel = px(x0, y0);
      const TBgr s = BgrOf(seedPixel);
      uint64_t n = 0, sB = 0, sG = 0, sR = 0;
      // Pixels are compared with the seed, not with their neighbour, so a region cannot drift
      // along a gradient: at tolerance 10 in csRgbTol, greys 0, 6, 12 in a row put 12 outside the
      // region seeded at 0.
      auto waiting = [&](int32_t x, int32_t y) {
        return label[size_t(y) * W + x] == 0 && grow.Match(BgrOf(px(x, y)), s);
      };
      stack.ClearPixelStack();
      stack.PushPixel(x0, y0);
      int32_t x, y;
      while (stack.PopPixel(x, y)) {
        // A pixel pushed by several neighbours is popped more than once; the label set on the
        // first pop keeps it from being summed again.
        if (waiting(x, y)) {
          const TBgr c = BgrOf(px(x, y));
          ++n, sB += c.B, sG += c.G, sR += c.R;
          label[size_t(y) * W + x] = L;
        }
        if (x + 1 < W && waiting(x + 1, y)) stack.PushPixel(x + 1, y);
        if (x - 1 >= 0 && waiting(x - 1, y)) stack.PushPixel(x - 1, y);
        if (y + 1 < H && waiting(x, y + 1)) stack.PushPixel(x, y + 1);
        if (y - 1 >= 0 && waiting(x, y - 1)) stack.PushPixel(x, y - 1);
      }
      // The whole seed pixel is kept, so outside the window a 32-bit pixel takes the seed's fourth
      // byte too.
      seeds.push_back(seedPixel);
      entries.push_back(TBgr{RoundedMean(sB, n), RoundedMean(sG, n), RoundedMean(sR, n)});
    }

  // Merge: each head gathers the later entries that match it (black, entry 0, heads the first group;
  // the last entry is never a head) and takes their plain average, every region counting once.
  const size_t n = entries.size();
  const TTolerance merge{aMode, m, tG, tB, 3 * int64_t(m) * m};
  std::vector<uint16_t> map(n);
  for (size_t k = 0; k < n; ++k) map[k] = uint16_t(k);
  // aColorNum counts heads, black's group included even if no region joins it. A red and a white
  // region give heads 0 and 1, so 2.
  for (size_t i = 0; i + 1 < n; ++i) {
    if (map[i] != i) continue;
    ++aColorNum;
    // Matching uses this copy, the head's colour before averaging, so the group does not shift
    // while it gathers.
    const TBgr head = entries[i];
    uint64_t sB = uint64_t(head.B), sG = uint64_t(head.G), sR = uint64_t(head.R), members = 1;
    // Entries already claimed are tested again, and the last matching head wins. With greys 50,
    // 62, 56 at tolerance 10, 56 enters both averages (53 and 59) but ends in the group of 62.
    // Only entries after i are remapped, so a head stays its own and one map lookup finds the
    // group.
    for (size_t j = i + 1; j < n; ++j)
      if (merge.Match(head, entries[j])) {
        sB += uint64_t(entries[j].B), sG += uint64_t(entries[j].G), sR += uint64_t(entries[j].R), ++members;
        map[j] = uint16_t(i);
      }
    // This average truncates, unlike RoundedMean.
    entries[i] = TBgr{int32_t(sB / members), int32_t(sG / members), int32_t(sR / members)};
  }

  // Paint: group colours inside the window, each region's first colour outside it.
  std::vector<TPixel> group(n);
  for (size_t k = 0; k < n; ++k) group[k] = PixelOf<TPixel>(entries[map[k]]);
  const TWindow win = KernelWindow(aRect, W, H);
  // The whole image is repainted; the window only chooses between the two colour tables. An empty
  // window leaves every pixel with its region's first colour.
  for (int32_t y = 0; y < H; ++y) {
    TPixel* row = &px(0, y);
    const uint16_t* l = &label[size_t(y) * W];
    const bool inRows = !win.Empty() && y >= win.y0 && y <= win.y1;
    for (int32_t x = 0; x < W; ++x) row[x] = inRows && x >= win.x0 && x <= win.x1 ? group[l[x]] : seeds[l[x]];
  }
  return true;
}

}  // namespace

// The first callback, the 8-bit case, refuses without touching aColorNum.
bool TRastProcessor::ColorSegment_TBitmap(TBitmap* aBmp, int16_t tolR, int16_t tolG, int16_t tolB, int32_t& aColorNum,
                                          TColorSegmentMode aClrSegMode, TRect* pPrcMinMax, TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [] { return false; },
      [&] { return ColorSegment_TBitmap24(aBmp, tolR, tolG, tolB, aColorNum, aClrSegMode); },
      [&] { return ColorSegment_TBitmap32(aBmp, tolR, tolG, tolB, aColorNum, aClrSegMode); });
}

bool TRastProcessor::ColorSegment_TBitmap24(TBitmap* aBmp, int16_t tolR, int16_t tolG, int16_t tolB, int32_t& aColorNum,
                                            TColorSegmentMode aClrSegMode) {
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return ColorSegment_Scanline24(r, w, h, tolR, tolG, tolB, aColorNum, aClrSegMode);
  });
}

bool TRastProcessor::ColorSegment_TBitmap32(TBitmap* aBmp, int16_t tolR, int16_t tolG, int16_t tolB, int32_t& aColorNum,
                                            TColorSegmentMode aClrSegMode) {
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return ColorSegment_Scanline32(r, w, h, tolR, tolG, tolB, aColorNum, aClrSegMode);
  });
}

bool TRastProcessor::ColorSegment_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, int16_t tolR, int16_t tolG, int16_t tolB,
                                             int32_t& aColorNum, TColorSegmentMode aClrSegMode) {
  // The active processing rectangle limits only where group colours are painted; regions are grown
  // and merged over the full image.
  return SegmentRows(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, tolR, tolG, tolB, aColorNum,
                     aClrSegMode);
}

bool TRastProcessor::ColorSegment_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, int16_t tolR, int16_t tolG, int16_t tolB,
                                             int32_t& aColorNum, TColorSegmentMode aClrSegMode) {
  return SegmentRows(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, tolR, tolG, tolB, aColorNum,
                     aClrSegMode);
}
