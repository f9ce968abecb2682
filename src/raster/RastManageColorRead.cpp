// The raster manager's colour readers: one row's colours, a window of colours about a point, the
// average of such a window and the count of pixels of one colour.
// Tests: tests/raster/RastQueryColorTest.cpp
#include <algorithm>
#include <cstring>

#include "platform/Bitmap.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"

namespace {

// The four bytes are copied as they lie, so blue 1, green 2, red 3 and reserved 0 give 0x00030201,
// which is 197121. A reserved byte of zero keeps the result from being negative, and so apart from
// the -1 that marks a cell without a colour.
int32_t TableEntryAsInteger(const RGBQUAD& q) {
  int32_t v = 0;
  std::memcpy(&v, &q, 4);  // blue in the low byte, then green, red and the reserved byte
  return v;
}

}  // namespace

// A false return leaves aRowColors as it was; on success it holds exactly one entry for each pixel
// of the row.
bool TRastManager::GetRowColors(TBitmap* aBmp, int32_t ImgY, TDynIntColors& aRowColors) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || ImgY < 0 || ImgY >= aBmp->Height()) return false;
  const TPixelFormat pf = aBmp->PixelFormat();
  if (pf != pf8bit && pf != pf24bit) return false;
  const uint8_t* row = aBmp->ScanLine(ImgY);
  if (!row) return false;
  const int32_t w = aBmp->Width();
  // A negative width cast straight to size_t would ask for a huge array, hence the floor at zero.
  aRowColors.assign(size_t(std::max(w, 0)), -1);
  if (pf == pf8bit) {
    // Zeroed first, because the pixels index it by any byte value while the image's own table may
    // be shorter.
    TColorTable table{};
    int32_t count = 0;
    GetTColorTable(aBmp, table, count);
    for (int32_t x = 0; x < w; ++x) aRowColors[x] = TableEntryAsInteger(table[row[x]]);
  } else {
    const auto* p = reinterpret_cast<const TBGR24*>(row);
    for (int32_t x = 0; x < w; ++x) aRowColors[x] = TBGR24ToInteger(p[x]);
  }
  return true;
}

// The grid comes back as YGrid rows of XGrid cells, with -1 in those that fall outside the image.
// At the left and top edges the window slides inwards, at the right and bottom it is cut. With w =
// 10 and XGrid = 5, X = 1 reads columns 0 to 4, while X = 9 reads 7 to 9 and leaves two cells at
// -1.
bool TRastManager::GetGridColors(TBitmap* aBmp, TPoint ImgCXY, int32_t XGrid, int32_t YGrid,
                                 TGridIntColors& aGridColors) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  const TPixelFormat pf = aBmp->PixelFormat();
  if (pf != pf8bit && pf != pf24bit && pf != pf32bit) return false;
  const int32_t w = aBmp->Width(), h = aBmp->Height();
  if (ImgCXY.X < 0 || ImgCXY.X >= w || ImgCXY.Y < 0 || ImgCXY.Y >= h || !aBmp->ScanLine(0)) return false;
  // A zero or negative size is no failure: the grid is then empty in that direction and the result
  // is still true.
  XGrid = std::max(XGrid, 0), YGrid = std::max(YGrid, 0);
  aGridColors.assign(size_t(YGrid), TDynIntColors(size_t(XGrid), -1));
  TColorTable table{};
  if (pf == pf8bit) {
    int32_t count = 0;
    GetTColorTable(aBmp, table, count);
  }
  // An even size puts its extra cell before the point: XGrid = 4 runs from X - 2 to X + 1. The
  // start is 64-bit so that x0 + c cannot overflow when the grid size is very large.
  const int64_t x0 = std::max<int64_t>(int64_t(ImgCXY.X) - XGrid / 2, 0);
  const int64_t y0 = std::max<int64_t>(int64_t(ImgCXY.Y) - YGrid / 2, 0);
  for (int32_t r = 0; r < YGrid && y0 + r < h; ++r) {
    const uint8_t* row = aBmp->ScanLine(int32_t(y0 + r));
    TDynIntColors& cells = aGridColors[r];
    for (int32_t c = 0; c < XGrid && x0 + c < w; ++c) {
      const int64_t x = x0 + c;
      if (pf == pf8bit)
        cells[c] = TableEntryAsInteger(table[row[x]]);
      else if (pf == pf24bit)
        cells[c] = TBGR24ToInteger(reinterpret_cast<const TBGR24*>(row)[x]);
      else
        cells[c] = TBGR32ToInteger(reinterpret_cast<const RGBQUAD*>(row)[x]);
    }
  }
  return true;
}

bool TRastManager::GetGridAverageColor(const TGridIntColors& aGridColors, uint8_t& aR, uint8_t& aG, uint8_t& aB,
                                       uint8_t& minR, uint8_t& minG, uint8_t& minB, uint8_t& maxR, uint8_t& maxG,
                                       uint8_t& maxB) {
  aR = aG = aB = 0;
  // The extremes start reversed so the first colour replaces both; without any colour the minimum
  // stays 255 and the maximum 0.
  minR = minG = minB = 255;
  maxR = maxG = maxB = 0;
  if (aGridColors.empty()) return false;
  uint64_t sR = 0, sG = 0, sB = 0, n = 0;
  for (const TDynIntColors& row : aGridColors)
    for (int32_t cell : row) {
      // Negative cells carry no colour and count neither in the sums nor in n, so a window cut by
      // the image edge is averaged over its real pixels alone.
      if (cell < 0) continue;
      const TBGR24 q = IntegerToTBGR24(cell);
      minR = std::min(minR, q.R), minG = std::min(minG, q.G), minB = std::min(minB, q.B);
      maxR = std::max(maxR, q.R), maxG = std::max(maxG, q.G), maxB = std::max(maxB, q.B);
      sR += q.R, sG += q.G, sB += q.B, ++n;
    }
  // No colour in the grid: zero averages, and false.
  if (n == 0) return false;
  // Integer division drops the fraction: 10 and 13 average to 11.
  aR = uint8_t(sR / n), aG = uint8_t(sG / n), aB = uint8_t(sB / n);
  return true;
}

// False means an empty image or another pixel format; a colour that does not occur gives true with
// a count of zero.
bool TRastManager::GetColorPixels(TBitmap* aBmp, TColor aColor, uint32_t& aColorPxls) {
  aColorPxls = 0;
  if (RastQueryer->IsEmpty_TBitmap(aBmp)) return false;
  const TPixelFormat pf = aBmp->PixelFormat();
  if (pf != pf8bit && pf != pf24bit) return false;
  const int32_t w = aBmp->Width(), h = aBmp->Height();
  if (pf == pf8bit) {
    TColorTable table{};
    int32_t count = 0;
    GetTColorTable(aBmp, table, count);
    bool same[256];
    // The comparison runs once per table entry instead of once per pixel. Several entries may
    // match, and the pixels of each are counted.
    for (int i = 0; i < 256; ++i) same[i] = RastQueryer->IsSameColor02(table[i], aColor);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = aBmp->ScanLine(y);
      for (int32_t x = 0; x < w; ++x) aColorPxls += same[row[x]];
    }
  } else {
    // The colour conversion is one-to-one, so one candidate pixel settles the test for every pixel.
    const TBGR24 q{uint8_t(aColor >> 16), uint8_t(aColor >> 8), uint8_t(aColor)};
    if (!RastQueryer->IsSameColor01(q, aColor)) return true;
    for (int32_t y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const TBGR24*>(aBmp->ScanLine(y));
      for (int32_t x = 0; x < w; ++x) aColorPxls += row[x].B == q.B && row[x].G == q.G && row[x].R == q.R;
    }
  }
  return true;
}
