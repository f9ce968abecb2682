// Image warps by displacement tables (a grid interpolated bilinearly, or one offset per pixel) and the
// three grid builders.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Rounding.h"
#include "raster/RastManage.h"
#include "raster/RastPaint.h"
#include "raster/RastQuery.h"
#include "raster/RastTransform.h"
#include "utility/MscUtility.h"

namespace {

// Warps 8-bit and 24-bit bitmaps by working out, for the destination pixels, which source pixel to
// show there and copying its bytes unblended. The public ImageWarp functions end in GridWarp or
// OffsetWarp, which check their arguments before StartWarp prepares the destination and the row
// pointers. A pixel whose source falls outside the image keeps what that preparation left: the
// back colour or the original picture. Grid displacements are subtracted from the position,
// per-pixel offsets are added. The builders make tables of one more row and column of nodes than
// there are cells, the shape GridWarp reads.
int32_t FormatBytes(const TBitmap* aBmp) {
  return aBmp->PixelFormat() == pf24bit ? 3 : aBmp->PixelFormat() == pf8bit ? 1 : 0;
}

// The destination: oBmp's size and format filled with *pBackColor, or a copy of oBmp.
void PrepareDestination(TBitmap* oBmp, TBitmap* nBmp, const TColor* pBackColor) {
  if (!pBackColor) {
    RastManager->CopyTBitmap(oBmp, nBmp);
    return;
  }
  nBmp->SetPixelFormat(oBmp->PixelFormat());
  if (oBmp->Palette()) nBmp->SetPalette(oBmp->Palette());
  nBmp->SetSize(oBmp->Width(), oBmp->Height());
  // The fill comes last because it needs the final format, palette and size.
  RastPainter->FillTBitmap(nBmp, *pBackColor);
}

// The pointers lead into the bitmap's own memory, so take them only once its size and format are
// final.
std::vector<uint8_t*> Rows(TBitmap* aBmp) {
  std::vector<uint8_t*> rows(size_t(aBmp->Height()));
  for (int32_t y = 0; y < aBmp->Height(); ++y) rows[y] = aBmp->ScanLine(y);
  return rows;
}

// Every row at least aColumns long.
bool RowsHold(const TDynDynPoints& aTable, size_t aRows, size_t aColumns) {
  // Tested first, since aTable.begin() + aRows would otherwise run past the end. Rows beyond aRows
  // are not looked at.
  if (aTable.size() < aRows) return false;
  return std::all_of(aTable.begin(), aTable.begin() + aRows, [&](const TDynPoints& r) { return r.size() >= aColumns; });
}

// Common refusals of the per-format forms: nBmp is touched only after they pass.
bool Usable(TBitmap* oBmp, TBitmap* nBmp, int32_t aBytes) {
  // Emptiness is tested before format and size are read. FormatBytes gives 0 for other formats,
  // which matches neither the 1 nor the 3 the callers ask for.
  return !RastQueryer->IsEmpty_TBitmap(oBmp) && nBmp && FormatBytes(oBmp) == aBytes && oBmp->Width() >= 1 &&
         oBmp->Height() >= 1 && oBmp->Width() <= MaxRowPixels;
}

// The destination prepared, and the rows of both images (the source read from aCopy when it is the
// destination itself).
void StartWarp(TBitmap* oBmp, TBitmap* nBmp, const TColor* pBack, TBitmap& aCopy, std::vector<uint8_t*>& s,
               std::vector<uint8_t*>& d) {
  // Preparing nBmp overwrites the pixels still to be read when both are one bitmap. The copy
  // belongs to the caller because s points into it after this function returns.
  if (oBmp == nBmp) aCopy.Assign(oBmp);
  TBitmap* src = oBmp == nBmp ? &aCopy : oBmp;
  PrepareDestination(src, nBmp, pBack);
  s = Rows(src);
  d = Rows(nBmp);
}

// gx and gy are the cell size in pixels. The four nodes around a cell are interpolated along X on
// its top and bottom edge, then along Y between the two results.
bool GridWarp(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& g, int32_t gx, int32_t gy, const TColor* pBack,
              int32_t aBytes) {
  // The row count is tested before g[0] is touched. Two nodes each way are the least that make one
  // cell.
  if (!Usable(oBmp, nBmp, aBytes) || g.size() < 2 || g[0].size() < 2 || gx < 1 || gy < 1) return false;
  const size_t cols = g[0].size();
  if (!RowsHold(g, g.size(), cols)) return false;
  TBitmap copy;
  std::vector<uint8_t*> s, d;
  StartWarp(oBmp, nBmp, pBack, copy, s, d);
  const int64_t w = oBmp->Width(), h = oBmp->Height();
  const double fxStep = 1.0 / gx, fyStep = 1.0 / gy;
  // Cells reaching past the image are cut off. Pixels beyond the last cell of a grid that is too
  // small keep the prepared content.
  for (size_t i = 0; i + 1 < g.size(); ++i) {
    // The product is taken in 64 bits, as a large cell size times the index can exceed int32.
    const int64_t y0 = int64_t(i) * gy;
    if (y0 >= h) break;
    for (size_t j = 0; j + 1 < cols; ++j) {
      const int64_t x0 = int64_t(j) * gx;
      if (x0 >= w) break;
      const TPoint A = g[i][j], B = g[i][j + 1], C = g[i + 1][j], D = g[i + 1][j + 1];
      // l stops short of gy, so fy stays below 1 and the lower nodes' own pixel row belongs to the
      // next cell.
      for (int64_t l = 0; l < gy && y0 + l < h; ++l) {
        const double fy = double(l) * fyStep;
        for (int64_t k = 0; k < gx && x0 + k < w; ++k) {
          const double fx = double(k) * fxStep;
          const double topX = A.X + fx * (B.X - A.X), botX = C.X + fx * (D.X - C.X);
          const double topY = A.Y + fx * (B.Y - A.Y), botY = C.Y + fx * (D.Y - C.Y);
          const int64_t x = x0 + k, y = y0 + l;
          // With gx = 10, A.X = C.X = 0 and B.X = D.X = 20, column k = 5 has fx = 0.5 and a shift
          // of 10, so x = 25 reads source column 15. Positive node values thus move the picture
          // right and down.
          const int64_t sx = x - int64_t(std::nearbyint(topX + fy * (botX - topX)));
          const int64_t sy = y - int64_t(std::nearbyint(topY + fy * (botY - topY)));
          if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
          std::memcpy(d[y] + size_t(x) * aBytes, s[sy] + size_t(sx) * aBytes, size_t(aBytes));
        }
      }
    }
  }
  return true;
}

bool OffsetWarp(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& t, const TColor* pBack, int32_t aBytes) {
  // Usable must pass before the size is read for RowsHold. A table larger than the image is
  // accepted and its surplus ignored.
  if (!Usable(oBmp, nBmp, aBytes) || !RowsHold(t, size_t(oBmp->Height()), size_t(oBmp->Width()))) return false;
  TBitmap copy;
  std::vector<uint8_t*> s, d;
  StartWarp(oBmp, nBmp, pBack, copy, s, d);
  const int64_t w = oBmp->Width(), h = oBmp->Height();
  for (int64_t y = 0; y < h; ++y) {
    const TPoint* o = t[y].data();
    for (int64_t x = 0; x < w; ++x) {
      // An offset of {3, 0} at x = 10 reads source column 13, so a positive offset moves the
      // picture left, the opposite of a grid node.
      const int64_t sx = x + o[x].X, sy = y + o[x].Y;
      if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
      std::memcpy(d[y] + size_t(x) * aBytes, s[sy] + size_t(sx) * aBytes, size_t(aBytes));
    }
  }
  return true;
}

// Diamond and ellipse: the half-width of row r follows a line or a quarter ellipse from the middle row.
template <class HalfWidth>
bool ProfileGrid(TDynDynPoints& aGridTable, int32_t nx, int32_t ny, int32_t aImgWidth, HalfWidth aHalf) {
  // At least 2 each way, or g or m would be 0 and used as a divisor.
  if (nx < 2 || ny < 2) return false;
  const double c = aImgWidth / 2.0, cw = double(aImgWidth) / nx;
  const int32_t g = nx / 2, m = ny / 2;
  TDynDynPoints t(size_t(ny) + 1, TDynPoints(size_t(nx) + 1));
  for (int32_t r = 0; r <= ny; ++r) {
    // Rows are counted from the nearer edge, which makes the shape symmetric: ny = 4 gives 0, 1,
    // 2, 1, 0.
    const int32_t i = std::min(r, ny - r);
    // v is the node spacing in this row. For a diamond with width 100 and nx = ny = 4, row 1 has
    // half-width 25 and v = 12.5. Its nodes 0, 2 and 4 move by 25, 0 and -25, squeezing the row
    // towards the centre.
    const double v = aHalf(c, double(i), double(m)) / g;
    for (int32_t col = 0; col <= nx; ++col) t[r][col] = TPoint{RoundToInt32(c + (col - g) * v - col * cw), 0};
  }
  // Built aside and handed over whole, so a refused call leaves the caller's table as it was.
  aGridTable = std::move(t);
  return true;
}

}  // namespace

bool TRastTransformer::ImageWarp01_TBitmap24(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aGridTable,
                                             int32_t aGridXPixels, int32_t aGridYPixels, const TColor* pBackColor) {
  return GridWarp(oBmp, nBmp, aGridTable, aGridXPixels, aGridYPixels, pBackColor, 3);
}

bool TRastTransformer::ImageWarp01_TBitmap8(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aGridTable,
                                            int32_t aGridXPixels, int32_t aGridYPixels, const TColor* pBackColor) {
  return GridWarp(oBmp, nBmp, aGridTable, aGridXPixels, aGridYPixels, pBackColor, 1);
}

bool TRastTransformer::ImageWarp01_TBitmap(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aGridTable,
                                           int32_t aGridXPixels, int32_t aGridYPixels, const TColor* pBackColor) {
  // The format may be read only from a bitmap that is not empty. Formats other than the two below
  // return false with nBmp untouched.
  if (RastQueryer->IsEmpty_TBitmap(oBmp) || !nBmp) return false;
  if (oBmp->PixelFormat() == pf8bit)
    return ImageWarp01_TBitmap8(oBmp, nBmp, aGridTable, aGridXPixels, aGridYPixels, pBackColor);
  if (oBmp->PixelFormat() == pf24bit)
    return ImageWarp01_TBitmap24(oBmp, nBmp, aGridTable, aGridXPixels, aGridYPixels, pBackColor);
  return false;
}

bool TRastTransformer::ImageWarp_TBitmap24(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aImageOffsets,
                                           const TColor* pBackColor) {
  return OffsetWarp(oBmp, nBmp, aImageOffsets, pBackColor, 3);
}

bool TRastTransformer::ImageWarp_TBitmap8(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aImageOffsets,
                                          const TColor* pBackColor) {
  return OffsetWarp(oBmp, nBmp, aImageOffsets, pBackColor, 1);
}

bool TRastTransformer::ImageWarp_TBitmap(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aImageOffsets,
                                         const TColor* pBackColor) {
  if (RastQueryer->IsEmpty_TBitmap(oBmp) || !nBmp) return false;
  if (oBmp->PixelFormat() == pf8bit) return ImageWarp_TBitmap8(oBmp, nBmp, aImageOffsets, pBackColor);
  if (oBmp->PixelFormat() == pf24bit) return ImageWarp_TBitmap24(oBmp, nBmp, aImageOffsets, pBackColor);
  return false;
}

bool TRastTransformer::CreateWarpGridTable_Diamond(TDynDynPoints& aGridTable, int32_t aGridNX, int32_t aGridNY,
                                                   int32_t aImgWidth, int32_t) {
  // The half-width grows evenly from 0 at the top and bottom rows to c in the middle. The image
  // height is not needed, as nodes move only sideways.
  return ProfileGrid(aGridTable, aGridNX, aGridNY, aImgWidth, [](double c, double i, double m) { return i / m * c; });
}

bool TRastTransformer::CreateWarpGridTable_Ellipse(TDynDynPoints& aGridTable, int32_t aGridNX, int32_t aGridNY,
                                                   int32_t aImgWidth, int32_t) {
  return ProfileGrid(aGridTable, aGridNX, aGridNY, aImgWidth, [](double c, double i, double m) {
    // e is the row's distance from the middle, scaled so that the edge rows lie at c. With c = 50,
    // m = 2 and i = 1, e is 25 and the half-width about 43.3.
    const double e = (m - i) / m * c;
    // The max keeps rounding from putting a negative number under the root.
    return std::sqrt(std::max(c * c - e * e, 0.0));
  });
}

bool TRastTransformer::CreateWarpGridTable_Random(TDynDynPoints& aGridTable, int32_t aGridNX, int32_t aGridNY,
                                                  int32_t aImgWidth, int32_t aImgHeight, double aStrength) {
  // Written as a negated comparison so that NaN is refused too.
  if (aGridNX < 1 || aGridNY < 1 || !(aStrength >= 0) || !std::isfinite(aStrength)) return false;
  // The range is one cell's size times the strength: width 200, 10 cells and strength 0.5 give rx
  // = 10 and hx = 5.
  const double fx = (double(aImgWidth) / aGridNX) * aStrength, fy = aStrength * (double(aImgHeight) / aGridNY);
  // Tested while still double, so that the rounding below gets values well inside int32.
  if (std::fabs(fx) > INT32_MAX / 2 || std::fabs(fy) > INT32_MAX / 2) return false;
  const int32_t rx = RoundToInt32(fx), ry = RoundToInt32(fy), hx = rx / 2, hy = ry / 2;
  TDynDynPoints t(size_t(aGridNY) + 1, TDynPoints(size_t(aGridNX) + 1));
  // The order of the draws is part of the result: the same random sequence drawn in another order
  // gives another table.
  for (int32_t r = 0; r <= aGridNY; ++r)
    for (int32_t q = 0; q <= aGridNX; ++q) {
      // Y first, then X: border nodes move inward only, by the other axis's half range.
      const int32_t y = r == 0 ? RandomValue(hx) : r == aGridNY ? -RandomValue(hx) : RandomValue(ry) - hy;
      const int32_t x = q == 0 ? RandomValue(hy) : q == aGridNX ? -RandomValue(hy) : RandomValue(rx) - hx;
      t[r][q] = TPoint{x, y};
    }
  aGridTable = std::move(t);
  return true;
}
