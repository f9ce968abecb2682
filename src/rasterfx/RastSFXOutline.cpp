// Outline and skeleton: area effects that rewrite the bitmap's own pixels, without a source copy.
// Tests: tests/rasterfx/RastSFXAreaTest.cpp
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "rasterfx/RastSFX.h"
#include "rasterfx/RastSFXLayers.h"

using namespace rastsfx;

namespace {

bool AtLeast2x2(const TBitmap* b) { return b->Width() >= 2 && b->Height() >= 2; }

// Delphi colour order (red in the low byte) to a four-byte pixel.
RGBQUAD ToBGR32(TColor c) {
  const uint32_t u = uint32_t(c);
  return RGBQUAD{uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u), 0};
}

// Shape cells (pixels for which aIsShape holds) into the padded grid and the point list.
template <class T, class S>
void Gather(const std::vector<TConstRow<T>*>& rows, int32_t W, int32_t H, S&& aIsShape, std::vector<uint8_t>& grid,
            std::vector<int32_t>& points) {
  const int32_t gw = W + 3;
  grid.assign(size_t(gw) * size_t(H + 3), 0);
  points.clear();
  for (int32_t y = 0; y < H; ++y) {
    const T* p = Px(rows[y]);
    for (int32_t x = 0; x < W; ++x)
      if (aIsShape(p[x])) {
        const int32_t cell = (y + 1) * gw + x + 1;
        grid[size_t(cell)] = 1;
        points.push_back(cell);
      }
  }
}

template <class T>
void Paint(const std::vector<TConstRow<T>*>& rows, int32_t W, int32_t H, const std::vector<uint8_t>& grid, T aShape,
           T aBack) {
  const int32_t gw = W + 3;
  for (int32_t y = 0; y < H; ++y) {
    T* p = Px(rows[y]);
    const uint8_t* g = &grid[size_t(y + 1) * gw + 1];
    for (int32_t x = 0; x < W; ++x) p[x] = g[x] ? aShape : aBack;
  }
}

bool SameBGR(const TBGR24& a, const TBGR24& b) { return a.B == b.B && a.G == b.G && a.R == b.R; }
bool SameBGR(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}

}  // namespace

// ---- Outline ----

bool TRastSFXer::Outline_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t W, int32_t H, uint8_t c) {
  if (aScanLines.empty() || W > MaxRowPixels || int64_t(aScanLines.size()) < H) return false;
  for (int32_t y = 1; y + 1 < H; ++y) {
    const uint8_t* above = Px(aScanLines[y - 1]);
    uint8_t* row = Px(aScanLines[y]);
    const uint8_t* below = Px(aScanLines[y + 1]);
    for (int32_t a = 0; a < W;) {
      int32_t b = a;
      const uint8_t v = row[a];
      while (b + 1 < W && row[b + 1] == v) ++b;
      // EraseRunInterior: the run's ends stay; the above row is already this pass's result.
      if (b - a >= 2 && v != c)
        for (int32_t i = a + 1; i < b; ++i)
          if ((above[i] == v || above[i] == c) && below[i] == v) row[i] = c;
      a = b + 1;
    }
  }
  std::memset(Px(aScanLines[0]), c, size_t(W));
  std::memset(Px(aScanLines[H - 1]), c, size_t(W));
  for (int32_t y = 0; y < H; ++y) Px(aScanLines[y])[0] = Px(aScanLines[y])[W - 1] = c;
  return true;
}

bool TRastSFXer::Outline_TBitmap8(TBitmap* aBmp) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit || !AtLeast2x2(aBmp)) return false;
  const uint8_t c = aBmp->ScanLine(1)[1];
  TColorTable table{};
  int32_t count = 0;
  RastManager->GetTColorTable(aBmp, table, count);
  table[c] = RGBQUAD{1, 1, 1, 0};
  RastManager->AssignPalette_TColorTable(aBmp, table);
  // Rows built after the palette is written: writing it may move the pixels.
  TPConstRGB8sArray rows;
  if (!BuildRows(aBmp, rows)) return false;
  return Outline_Scanline8(rows, aBmp->Width(), aBmp->Height(), c);
}

// No outline rule for true-colour images.
bool TRastSFXer::Outline_TBitmap24(TBitmap*) { return false; }
bool TRastSFXer::Outline_TBitmap32(TBitmap*) { return false; }

bool TRastSFXer::Outline_TBitmap(TBitmap* aBmp, TRect* pPrcMinMax) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, [&] { return Outline_TBitmap8(aBmp); }, [&] { return Outline_TBitmap24(aBmp); },
      [&] { return Outline_TBitmap32(aBmp); });
}

// ---- Skeleton ----

void TRastSFXer::ThinPointList(std::vector<uint8_t>& aGrid, int32_t aGridWidth, std::vector<int32_t>& aPoints) {
  const int32_t gw = aGridWidth;
  // Neighbours 2..9 clockwise from north, 10 = north again.
  const std::array<int32_t, 9> nb{-gw, -gw + 1, 1, gw + 1, gw, gw - 1, -1, -gw - 1, -gw};
  const uint8_t* g = aGrid.data();
  auto transitions = [&](int32_t q) {
    int32_t a = 0;
    for (int k = 0; k < 8; ++k) a += (g[q + nb[k]] == 0 && g[q + nb[k + 1]] == 1);
    return a;
  };
  // A point's test reads only cells within two of it, so a point that passed unmarked stays unmarked
  // until a cell that near is removed: later passes test only points near the last pass's removals
  // (thick shapes take hundreds of passes, most of whose points lie deep inside).
  const int32_t gh = int32_t(aGrid.size() / size_t(gw));
  std::vector<uint8_t> nearRemoved(aGrid.size(), 0);
  std::vector<int32_t> removed, lastRemoved;
  auto markNear = [&](const std::vector<int32_t>& cells, uint8_t v) {
    for (int32_t cell : cells) {
      const int32_t r = cell / gw, c = cell % gw;
      for (int32_t y = std::max(0, r - 2); y <= std::min(gh - 1, r + 2); ++y)
        std::memset(&nearRemoved[size_t(y) * gw + std::max(0, c - 2)], v,
                    size_t(std::min(gw - 1, c + 2) - std::max(0, c - 2) + 1));
    }
  };
  std::vector<uint8_t> marks;
  bool changed = true;
  int32_t pass = 0;
  char caption[64];
  while (changed) {
    ++pass;
    changed = false;
    const size_t len = aPoints.size();
    marks.assign(len, 0);
    for (size_t k = 0; k < len; ++k) {
      if (FOnRunningProgress && k % 100000 == 0) {
        std::snprintf(caption, sizeof caption, "%s %s (%d)...", "Bmp8", "Thining", pass);
        FOnRunningProgress(caption, uint8_t(std::nearbyint(double(k) / double(len) * 100.0) + 1), nullptr, nullptr);
      }
      const int32_t p = aPoints[k];
      if (pass > 1 && !nearRemoved[size_t(p)]) continue;
      int32_t b = 0;
      for (int n = 0; n < 8; ++n) b += g[p + nb[n]];
      if (b < 2 || b > 6 || transitions(p) != 1) continue;
      const int32_t N = p + nb[0], E = p + nb[2], S = p + nb[4], W = p + nb[6];
      if (g[S] * g[E] * g[W] != 0 && transitions(S) == 1) continue;
      if (g[N] * g[E] * g[S] != 0 && transitions(E) == 1) continue;
      marks[k] = 1;
      changed = true;
    }
    if (!changed) break;
    // Marked entries go by moving the last entry into the gap, so the list never shifts.
    removed.clear();
    for (size_t k = 0; k < aPoints.size();) {
      if (!marks[k]) {
        ++k;
        continue;
      }
      aGrid[size_t(aPoints[k])] = 0;
      removed.push_back(aPoints[k]);
      aPoints[k] = aPoints.back();
      marks[k] = marks[aPoints.size() - 1];
      aPoints.pop_back();
      marks.pop_back();
    }
    markNear(lastRemoved, 0);
    markNear(removed, 1);
    lastRemoved.swap(removed);
  }
}

namespace {

using TThin = void (TRastSFXer::*)(std::vector<uint8_t>&, int32_t, std::vector<int32_t>&);

// The shared skeleton body: shape = pixels for which aIsShape holds.
template <class T, class S>
bool Skeletonize(TRastSFXer* s, TThin aThin, const std::vector<TConstRow<T>*>& rows, int32_t W, int32_t H, S&& aIsShape,
                 T aShape, T aBack) {
  if (rows.empty() || W > MaxRowPixels || int64_t(rows.size()) < H) return false;
  std::vector<uint8_t> grid;
  std::vector<int32_t> points;
  Gather(rows, W, H, aIsShape, grid, points);
  (s->*aThin)(grid, W + 3, points);
  Paint(rows, W, H, grid, aShape, aBack);
  if (s->FOnRunningProgress) s->FOnRunningProgress("", 0, nullptr, nullptr);
  return true;
}

}  // namespace

bool TRastSFXer::Skeleton_TBitmap8(TBitmap* aBmp, PColor pCanvasColor) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf8bit || !AtLeast2x2(aBmp)) return false;
  const uint8_t white = RastManager->Get8bitColorIndex(aBmp, 0xFFFFFF);
  const uint8_t black = RastManager->Get8bitColorIndex(aBmp, 0);
  const uint8_t canvas = pCanvasColor ? RastManager->Get8bitColorIndex(aBmp, *pCanvasColor) : aBmp->ScanLine(0)[0];
  TPConstRGB8sArray rows;
  if (!BuildRows(aBmp, rows)) return false;
  // Indices compare as themselves: a one-byte "pixel" matches when equal.
  struct TIndex {
    uint8_t v;
  };
  std::vector<TConstRow<TIndex>*> irows(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) irows[i] = reinterpret_cast<TConstRow<TIndex>*>(rows[i]);
  return Skeletonize(
      this, &TRastSFXer::ThinPointList, irows, aBmp->Width(), aBmp->Height(),
      [&](const TIndex& px) { return px.v != canvas; }, TIndex{black}, TIndex{white});
}

// Colours compare on the 24-bit pixels themselves (an 8-bit detour could merge near colours with the
// canvas).
bool TRastSFXer::Skeleton_TBitmap24(TBitmap* aBmp, PColor pCanvasColor) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf24bit || !AtLeast2x2(aBmp)) return false;
  TPConstBGR24sArray rows;
  if (!BuildRows(aBmp, rows)) return false;
  TBGR24 canvas = Px(rows[0])[0];
  if (pCanvasColor) {
    const RGBQUAD q = ToBGR32(*pCanvasColor);
    canvas = TBGR24{q.rgbBlue, q.rgbGreen, q.rgbRed};
  }
  return Skeletonize(
      this, &TRastSFXer::ThinPointList, rows, aBmp->Width(), aBmp->Height(),
      [&](const TBGR24& px) { return !SameBGR(px, canvas); }, TBGR24{0, 0, 0}, TBGR24{255, 255, 255});
}

bool TRastSFXer::Skeleton_TBitmap32(TBitmap* aBmp, PBGR32 pCanvasColor) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != pf32bit || !AtLeast2x2(aBmp)) return false;
  TPConstBGR32sArray rows;
  if (!BuildRows(aBmp, rows)) return false;
  const RGBQUAD canvas = pCanvasColor ? *pCanvasColor : Px(rows[0])[0];
  return Skeletonize(
      this, &TRastSFXer::ThinPointList, rows, aBmp->Width(), aBmp->Height(),
      [&](const RGBQUAD& px) { return !SameBGR(px, canvas); }, RGBQUAD{0, 0, 0, 255}, RGBQUAD{255, 255, 255, 255});
}

bool TRastSFXer::Skeleton_TBitmap(TBitmap* aBmp, PColor pCanvasColor, TRect* pPrcMinMax) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, [&] { return Skeleton_TBitmap8(aBmp, pCanvasColor); },
      [&] { return Skeleton_TBitmap24(aBmp, pCanvasColor); },
      [&] {
        // The caller's TColor holds red in its low byte; the 32-bit form reads blue first.
        RGBQUAD canvas{};
        if (pCanvasColor) canvas = ToBGR32(*pCanvasColor);
        return Skeleton_TBitmap32(aBmp, pCanvasColor ? &canvas : nullptr);
      });
}
