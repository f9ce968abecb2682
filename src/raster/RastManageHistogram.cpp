// Histograms, their statistics and the automatic thresholds of the raster manager. Bin counts are
// 32-bit and checked; sums over bins are 64-bit, so large photos do not overflow.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/Errors.h"
#include "platform/Rounding.h"
#include "raster/RastGVariable.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"

namespace {

struct TWindow {
  int32_t x0, x1, y0, y1;
  bool Empty() const { return x1 < x0 || y1 < y0; }
  int64_t Pixels() const { return Empty() ? 0 : int64_t(x1 - x0 + 1) * (y1 - y0 + 1); }
};

// The processing rectangle (or the whole image), each side clipped into the image.
TWindow ClippedWindow(const TRect* r, int32_t w, int32_t h) {
  if (!r || w <= 0 || h <= 0) return TWindow{0, w - 1, 0, h - 1};  // no pixels: an empty window
  auto clip = [](int32_t v, int32_t hi) { return std::max(0, std::min(v, hi)); };
  return TWindow{clip(r->Left, w - 1), clip(r->Right, w - 1), clip(r->Top, h - 1), clip(r->Bottom, h - 1)};
}

// Clamped and ordered inclusive rectangle of the partial and sliding-window forms.
TWindow OrderedWindow(int32_t frX, int32_t toX, int32_t frY, int32_t toY, int32_t w, int32_t h) {
  auto clip = [](int32_t v, int32_t hi) { return std::max(0, std::min(v, hi)); };
  TWindow win{clip(frX, w - 1), clip(toX, w - 1), clip(frY, h - 1), clip(toY, h - 1)};
  if (win.x0 > win.x1) std::swap(win.x0, win.x1);
  if (win.y0 > win.y1) std::swap(win.y0, win.y1);
  if (w <= 0 || h <= 0) win = TWindow{0, -1, 0, -1};
  return win;
}

inline void CheckedInc(uint32_t& c) {
  if (c == UINT32_MAX) throw EIntOverflow();
  ++c;
}
inline void CheckedDec(uint32_t& c) {
  if (c == 0) throw EIntOverflow();
  --c;
}

// Calls aRow(pointer to the first window pixel) for every window row in memory order, so a bottom-up
// bitmap goes last row first: walking memory backwards row by row defeats the hardware prefetch.
template <int N, class A, class F>
void ForRowsInMemoryOrder(const A& aScanLines, const TWindow& win, F&& aRow) {
  const bool bottomUp =
      reinterpret_cast<uintptr_t>(aScanLines[win.y1]) < reinterpret_cast<uintptr_t>(aScanLines[win.y0]);
  for (int32_t i = 0, rows = win.y1 - win.y0 + 1; i < rows; ++i)
    aRow(reinterpret_cast<const uint8_t*>(aScanLines[bottomUp ? win.y1 - i : win.y0 + i]) + size_t(win.x0) * N);
}

// Where the window holds fewer pixels than the room left in every bin, no bin can overflow: that is
// checked once per call, so the fast kernels below have no per-pixel check.

// Small windows (the sliding-window updates): each pixel increments one bin per table. Alternate
// pixels use their own set of bins, since neighbouring pixels of a photo hit the same bins and one
// set would make every increment wait for the one before. Grey is counted by the sum R + G + B and
// folded into its 256 levels at the end, which saves a lookup per pixel.
template <int N, class A>
void CountSmall(const A& aScanLines, const TWindow& win, THistogramTable& R, THistogramTable& G, THistogramTable& B,
                THistogramTable* aGrey) {
  std::array<std::array<uint32_t, 256>, 6> bins{};
  std::array<std::array<uint32_t, 768>, 2> sums{};
  const int32_t n = win.x1 - win.x0 + 1;
  ForRowsInMemoryOrder<N>(aScanLines, win, [&](const uint8_t* p) {
    const uint8_t* pairEnd = p + size_t(n & ~1) * N;
    for (; p != pairEnd; p += 2 * N) {
      ++bins[0][p[0]], ++bins[1][p[1]], ++bins[2][p[2]];
      ++bins[3][p[N]], ++bins[4][p[N + 1]], ++bins[5][p[N + 2]];
      if (aGrey) ++sums[0][p[0] + p[1] + p[2]], ++sums[1][p[N] + p[N + 1] + p[N + 2]];
    }
    if (n & 1) {
      ++bins[0][p[0]], ++bins[1][p[1]], ++bins[2][p[2]];
      if (aGrey) ++sums[0][p[0] + p[1] + p[2]];
    }
  });
  for (int i = 0; i < 256; ++i) {
    B[i] += bins[0][i] + bins[3][i];
    G[i] += bins[1][i] + bins[4][i];
    R[i] += bins[2][i] + bins[5][i];
    if (aGrey)
      for (int s = 3 * i; s < 3 * i + 3; ++s) (*aGrey)[i] += sums[0][s] + sums[1][s];
  }
}

// Large windows: two joint tables, (blue, green) and (red, blue + green), reduced to the marginals at
// the end: blue and green from the first, red and the sum R + G + B (so grey) from the second. A pixel
// costs two increments instead of four; the increments are what the count spends its time on. The
// tables (768 KiB) take more to clear and reduce than a small window takes to count, hence the two
// kernels.
constexpr int64_t JointMinPixels = int64_t(1) << 18;

template <int N, class A>
void CountLarge(const A& aScanLines, const TWindow& win, THistogramTable& R, THistogramTable& G, THistogramTable& B,
                THistogramTable* aGrey) {
  std::vector<uint32_t> blueGreen(size_t(1) << 16), redSum(size_t(256) << 9);
  const int32_t n = win.x1 - win.x0 + 1;
  uint32_t* bg = blueGreen.data();
  uint32_t* rs = redSum.data();
  ForRowsInMemoryOrder<N>(aScanLines, win, [&](const uint8_t* p) {
    for (const uint8_t* e = p + size_t(n) * N; p != e; p += N) {
      // Read once: byte reads may see any store, so the compiler would reload them after each increment.
      const uint32_t b = p[0], g = p[1], r = p[2];
      ++bg[b | g << 8];
      ++rs[r << 9 | (b + g)];
    }
  });
  for (int g = 0; g < 256; ++g) {
    const uint32_t* row = bg + 256 * g;
    uint32_t greens = 0;
    for (int b = 0; b < 256; ++b) greens += row[b], B[b] += row[b];
    G[g] += greens;
  }
  std::array<uint32_t, 768> sums{};  // R + G + B is at most 765; two spare bins for the fold below
  for (int r = 0; r < 256; ++r) {
    const uint32_t* row = rs + (r << 9);
    uint32_t reds = 0;
    for (int s = 0; s < 511; ++s) reds += row[s], sums[r + s] += row[s];
    R[r] += reds;
  }
  if (aGrey)
    for (int i = 0; i < 256; ++i) (*aGrey)[i] += sums[3 * i] + sums[3 * i + 1] + sums[3 * i + 2];
}

// Counts R, G, B (and grey when aGrey) of every window pixel, adding to the tables. Rows are walked
// through a pointer; a window that could overflow a bin takes the checked path.
template <int N, class A>
void CountWindow(const A& aScanLines, const TWindow& win, THistogramTable& R, THistogramTable& G, THistogramTable& B,
                 THistogramTable* aGrey) {
  if (win.Empty()) return;
  CheckRowIndex(win.x1);
  uint32_t maxBin = 0;
  for (int i = 0; i < 256; ++i) maxBin = std::max({maxBin, R[i], G[i], B[i], aGrey ? (*aGrey)[i] : 0u});
  const int64_t pixels = win.Pixels();
  if (pixels <= int64_t(UINT32_MAX - maxBin)) {
    if (pixels >= JointMinPixels)
      CountLarge<N>(aScanLines, win, R, G, B, aGrey);
    else
      CountSmall<N>(aScanLines, win, R, G, B, aGrey);
    return;
  }
  for (int32_t y = win.y0; y <= win.y1; ++y) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(aScanLines[y]) + size_t(win.x0) * N;
    const uint8_t* end = p + size_t(win.x1 - win.x0 + 1) * N;
    for (; p != end; p += N) {
      CheckedInc(B[p[0]]);
      CheckedInc(G[p[1]]);
      CheckedInc(R[p[2]]);
      if (aGrey) CheckedInc((*aGrey)[GrayMeanOfSum[p[0] + p[1] + p[2]]]);
    }
  }
}

template <int N, class A>
void UncountWindow(const A& aScanLines, const TWindow& win, THistogramTable& R, THistogramTable& G,
                   THistogramTable& B) {
  if (win.Empty()) return;
  CheckRowIndex(win.x1);
  for (int32_t y = win.y0; y <= win.y1; ++y) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(aScanLines[y]) + size_t(win.x0) * N;
    const uint8_t* end = p + size_t(win.x1 - win.x0 + 1) * N;
    for (; p != end; p += N) {
      CheckedDec(B[p[0]]);
      CheckedDec(G[p[1]]);
      CheckedDec(R[p[2]]);
    }
  }
}

// The whole-image form over rows of N bytes a pixel: clears the four tables, then counts the active
// rectangle (or the whole image).
template <int N, class A>
bool HistogramOfRows(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, const TRect* aRect,
                     THistogramTable& R, THistogramTable& G, THistogramTable& B, THistogramTable& Grey) {
  R.fill(0), G.fill(0), B.fill(0), Grey.fill(0);
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  const TWindow win = ClippedWindow(aRect, ImageWidth, int32_t(std::min<int64_t>(ImageHeight, aScanLines.size())));
  CountWindow<N>(aScanLines, win, R, G, B, &Grey);
  return true;
}

// The sliding-window form: adds or takes away the pixels of one rectangle.
template <int N, class A>
bool UpdateRows(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, THistogramTable& R, THistogramTable& G,
                THistogramTable& B, int32_t frX, int32_t toX, int32_t frY, int32_t toY, bool blAdd) {
  if (aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  const int32_t h = int32_t(std::min<int64_t>(ImageHeight, aScanLines.size()));
  const TWindow win = OrderedWindow(frX, toX, frY, toY, ImageWidth, h);
  if (blAdd)
    CountWindow<N>(aScanLines, win, R, G, B, nullptr);
  else
    UncountWindow<N>(aScanLines, win, R, G, B);
  return true;
}

// Clears the active rectangle on every way out.
class TActiveRectGuard {
 public:
  TActiveRectGuard(TRect*& aField, TRect* aValue) : FField(aField) { FField = aValue; }
  ~TActiveRectGuard() { FField = nullptr; }

 private:
  TRect*& FField;
};

uint64_t TotalCount(const THistogramTable& t) {
  uint64_t n = 0;
  for (uint32_t c : t) n += c;
  return n;
}

}  // namespace

bool TRastManager::GetHistogramTable(TBitmap* aBmp, THistogramTable& TableR, THistogramTable& TableG,
                                     THistogramTable& TableB, THistogramTable& TableRGB, TRect* pPrcMinMax) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  TActiveRectGuard guard(FPActImageProcessMinMax, pPrcMinMax);
  switch (aBmp->PixelFormat()) {
    case pf8bit: return GetHistogramTable_TBitmap8(aBmp, TableR, TableG, TableB, TableRGB);
    case pf24bit: return GetHistogramTable_TBitmap24(aBmp, TableR, TableG, TableB, TableRGB);
    case pf32bit: return GetHistogramTable_TBitmap32(aBmp, TableR, TableG, TableB, TableRGB);
    default: return false;
  }
}

bool TRastManager::GetHistogramTable_TBitmap8(TBitmap* aBmp, THistogramTable& TableR, THistogramTable& TableG,
                                              THistogramTable& TableB, THistogramTable& TableRGB) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit) return false;
  TColorTable table{};
  int32_t count = 0;
  GetTColorTable(aBmp, table, count);
  return GetHistogramTable_TColorTable(table, TableR, TableG, TableB, TableRGB);
}

bool TRastManager::GetHistogramTable_TBitmap24(TBitmap* aBmp, THistogramTable& TableR, THistogramTable& TableG,
                                               THistogramTable& TableB, THistogramTable& TableRGB) {
  TPConstBGR24sArray rows;
  if (!CreateBGR24Scanlines_TBitmap(aBmp, rows)) return false;
  return GetHistogramTable_Scanline24(rows, aBmp->Width(), aBmp->Height(), TableR, TableG, TableB, TableRGB);
}

bool TRastManager::GetHistogramTable_TBitmap32(TBitmap* aBmp, THistogramTable& TableR, THistogramTable& TableG,
                                               THistogramTable& TableB, THistogramTable& TableRGB) {
  TPConstBGR32sArray rows;
  if (!CreateBGR32Scanlines_TBitmap(aBmp, rows)) return false;
  return GetHistogramTable_Scanline32(rows, aBmp->Width(), aBmp->Height(), TableR, TableG, TableB, TableRGB);
}

bool TRastManager::GetHistogramTable_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                                int32_t ImageHeight, THistogramTable& TableR, THistogramTable& TableG,
                                                THistogramTable& TableB, THistogramTable& TableRGB) {
  return HistogramOfRows<3>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, TableR, TableG, TableB,
                            TableRGB);
}

bool TRastManager::GetHistogramTable_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                                int32_t ImageHeight, THistogramTable& TableR, THistogramTable& TableG,
                                                THistogramTable& TableB, THistogramTable& TableRGB) {
  return HistogramOfRows<4>(aScanLines, ImageWidth, ImageHeight, FPActImageProcessMinMax, TableR, TableG, TableB,
                            TableRGB);
}

bool TRastManager::GetHistogramTable_Scanline24_Partial(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                                        int32_t ImageHeight, THistogramTable& TableR,
                                                        THistogramTable& TableG, THistogramTable& TableB, int32_t frX,
                                                        int32_t toX, int32_t frY, int32_t toY) {
  if (aScanLines.empty()) return false;
  TableR.fill(0), TableG.fill(0), TableB.fill(0);
  if (ImageWidth > MaxRowPixels) return false;
  const int32_t h = int32_t(std::min<int64_t>(ImageHeight, aScanLines.size()));
  CountWindow<3>(aScanLines, OrderedWindow(frX, toX, frY, toY, ImageWidth, h), TableR, TableG, TableB, nullptr);
  return true;
}

bool TRastManager::UpdateHistogramTable_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                                   int32_t ImageHeight, THistogramTable& TableR,
                                                   THistogramTable& TableG, THistogramTable& TableB, int32_t frX,
                                                   int32_t toX, int32_t frY, int32_t toY, bool blAdd) {
  return UpdateRows<3>(aScanLines, ImageWidth, ImageHeight, TableR, TableG, TableB, frX, toX, frY, toY, blAdd);
}

bool TRastManager::UpdateHistogramTable_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth,
                                                   int32_t ImageHeight, THistogramTable& TableR,
                                                   THistogramTable& TableG, THistogramTable& TableB, int32_t frX,
                                                   int32_t toX, int32_t frY, int32_t toY, bool blAdd) {
  return UpdateRows<4>(aScanLines, ImageWidth, ImageHeight, TableR, TableG, TableB, frX, toX, frY, toY, blAdd);
}

bool TRastManager::GetHistogramTable_TColorTable(const TColorTable& aColorTable, THistogramTable& TableR,
                                                 THistogramTable& TableG, THistogramTable& TableB,
                                                 THistogramTable& TableRGB) {
  TableR.fill(0), TableG.fill(0), TableB.fill(0), TableRGB.fill(0);
  for (const RGBQUAD& q : aColorTable) {
    ++TableR[q.rgbRed];
    ++TableG[q.rgbGreen];
    ++TableB[q.rgbBlue];
    ++TableRGB[(q.rgbRed + q.rgbGreen + q.rgbBlue) / 3];
  }
  return true;
}

void TRastManager::Initial_THistogramTable(THistogramTable& HistogramTable, uint32_t) { HistogramTable.fill(0); }

bool TRastManager::Max_THistogramTable(const THistogramTable& t, uint8_t& maxVal) {
  maxVal = 0;
  for (int i = 255; i >= 0; --i)
    if (t[i]) {
      maxVal = uint8_t(i);
      break;
    }
  return true;
}

bool TRastManager::Min_THistogramTable(const THistogramTable& t, uint8_t& minVal) {
  minVal = 0;
  for (int i = 0; i < 256; ++i)
    if (t[i]) {
      minVal = uint8_t(i);
      break;
    }
  return true;
}

bool TRastManager::Mean_THistogramTable(const THistogramTable& t, uint8_t& meanVal) {
  uint64_t n = 0, s = 0;
  for (int i = 0; i < 256; ++i) n += t[i], s += uint64_t(i) * t[i];
  meanVal = n == 0 ? 0 : uint8_t(RoundToInt32(double(s) / double(n)));
  return true;
}

bool TRastManager::Median_THistogramTable(const THistogramTable& t, uint8_t& medianVal) {
  std::array<uint64_t, 256> c{};
  uint64_t run = 0;
  for (int i = 0; i < 256; ++i) c[i] = run += t[i];
  const uint64_t half = run >> 1;
  int lo = 0, hi = 255;
  while (lo + 1 != hi) {
    const int mid = (lo + hi) >> 1;
    if (c[mid] < half) {
      lo = mid;
    } else if (c[mid - 1] >= half) {
      hi = mid;
    } else {
      medianVal = uint8_t(mid);
      return true;
    }
  }
  medianVal = uint8_t(hi);
  return true;
}

bool TRastManager::Threashold_Average(const THistogramTable& t, uint8_t& Threashold) {
  const uint64_t total = TotalCount(t);
  if (total == 0) {
    Threashold = 0;
    return true;
  }
  float sum = 0;
  for (int j = 0; j < 256; ++j) sum += float(t[j]) / float(total) * float(j);
  Threashold = uint8_t(std::clamp(RoundToInt32(double(sum)), 0, 255));
  return true;
}

bool TRastManager::Threashold_Bayes(const THistogramTable& t, uint8_t& Threashold) {
  Threashold = 255;
  int lo = 255, hi = 0;
  for (int i = 0; i < 256; ++i)
    if (t[i]) {
      lo = i;
      break;
    }
  for (int i = 255; i >= 0; --i)
    if (t[i]) {
      hi = i;
      break;
    }
  int T = (lo + hi) >> 1;
  // The iteration can cycle between two values on some tables; after 256 rounds the last T stands.
  for (int round = 0; round < 256; ++round) {
    uint64_t n1 = 0, s1 = 0, n2 = 0, s2 = 0;
    for (int i = lo; i < T; ++i) n1 += t[i], s1 += uint64_t(i) * t[i];
    for (int i = std::max(T, 0); i <= hi; ++i) n2 += t[i], s2 += uint64_t(i) * t[i];
    if (n1 == 0 || n2 == 0) return false;
    const double tNew = (double(s1) / double(n1) + double(s2) / double(n2)) / 2;
    const int rounded = RoundToInt32(tNew);
    if (std::fabs(T - tNew) < 0.1 || rounded == T) break;
    T = rounded;
  }
  Threashold = uint8_t(T);
  return true;
}

bool TRastManager::Threashold_Bayes1(TBitmap* aBmp, uint8_t& Threashold, TRect* pPrcMinMax) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  THistogramTable r, g, b, grey;
  const TPixelFormat format = aBmp->PixelFormat();
  if (format == pf24bit || format == pf32bit) {
    if (!GetHistogramTable(aBmp, r, g, b, grey, pPrcMinMax)) return false;
    return Threashold_Bayes(grey, Threashold);
  }
  // The threshold splits the pixels, so every other format counts each pixel by the colour it shows
  // (GetHistogramTable would count an 8-bit image's colour table, each entry once): an 8-bit image
  // through its table, any other through a 24-bit copy. A picture so gets its 24-bit twin's threshold.
  if (format != pf8bit) {
    TBitmap copy;
    copy.Assign(aBmp);
    copy.SetPixelFormat(pf24bit);
    return Threashold_Bayes1(&copy, Threashold, pPrcMinMax);
  }
  const TWindow win = ClippedWindow(pPrcMinMax, aBmp->Width(), aBmp->Height());
  std::array<uint64_t, 256> byIndex{};
  for (int32_t y = win.y0; !win.Empty() && y <= win.y1; ++y) {
    const uint8_t* p = aBmp->ScanLine(y) + win.x0;
    for (const uint8_t* e = p + (win.x1 - win.x0 + 1); p != e; ++p) ++byIndex[*p];
  }
  TColorTable table{};
  int32_t count = 0;
  GetTColorTable(aBmp, table, count);  // entries beyond the table stay black, as their pixels show
  grey.fill(0);
  for (int i = 0; i < 256; ++i)
    grey[GrayMeanOfSum[table[i].rgbBlue + table[i].rgbGreen + table[i].rgbRed]] += uint32_t(byIndex[i]);
  return Threashold_Bayes(grey, Threashold);
}
