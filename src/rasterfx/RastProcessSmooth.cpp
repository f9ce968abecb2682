// Row-profile smoothing of the raster processor: a 3 x 3 mean, then linear colour ramps between the
// vertices of each row's fitted jump profile.
// Tests: tests/rasterfx/RastProcessFilterTest.cpp
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "math2d/M2dManage.h"
#include "math2d/M2dVectorFit.h"
#include "raster/RastManage.h"
#include "raster/RastQuery.h"
#include "rasterfx/RastProcess.h"
#include "rasterfx/RastProcessLayers.h"

using namespace rastprocess;

namespace {

// The fitted chain of one row, released on every way out.
struct TFittedChain {
  PVecPoint Head = nullptr, Tail = nullptr;
  void Release() { M2dManager->Release_VecPointList(Head, Tail); }
  ~TFittedChain() { Release(); }
};

// Column of a vertex: rounded to nearest, ties to even; a column past the row limit is a range error.
int32_t VertexColumn(double x) {
  const double c = std::nearbyint(x);
  if (!(c >= 0 && c < MaxRowPixels)) throw ERangeError();
  return int32_t(c);
}

// Between consecutive vertices the row becomes the linear blend of their colours (the vertex columns
// keep theirs); the end colour of a segment is read before the segment is written.
template <int N>
void RampFillRow(uint8_t* row, PVecPoint head) {
  if (!head) return;
  int32_t c0 = VertexColumn(head->XY.X);
  uint8_t s[3] = {row[size_t(c0) * N], row[size_t(c0) * N + 1], row[size_t(c0) * N + 2]};
  for (PVecPoint v = head->next; v; v = v->next) {
    const int32_t c1 = VertexColumn(v->XY.X);
    const uint8_t e[3] = {row[size_t(c1) * N], row[size_t(c1) * N + 1], row[size_t(c1) * N + 2]};
    if (c1 > c0) {
      const double len = double(c1 - c0);
      for (int32_t i = c0; i <= c1; ++i) {
        const double t = double(i - c0) / len;
        uint8_t* px = row + size_t(i) * N;
        for (int k = 0; k < 3; ++k)
          px[k] = TRastProcessor::ClampByte(int32_t(std::nearbyint(s[k] + (double(e[k]) - s[k]) * t)));
      }
    }
    // A zero-length segment (c1 = c0) keeps the start colour, which is the pixel's own.
    c0 = c1;
    std::copy(e, e + 3, s);
  }
}

template <int N, class Rows>
bool SmoothRows(const TRastProcessor* p, const Rows& aScanLines, int32_t ImageWidth, int32_t ImageHeight, uint8_t aTolR,
                uint8_t aTolG, uint8_t aTolB) {
  if ((aTolR | aTolG | aTolB) == 0 || aScanLines.empty() || ImageWidth > MaxRowPixels) return false;
  const int32_t h = int32_t(std::min<int64_t>(ImageHeight, int64_t(aScanLines.size())));
  const TWindow win = KernelWindow(p->FPActImageProcessMinMax, ImageWidth, h);
  if (win.Empty()) return true;
  const double tol = std::max({aTolR, aTolG, aTolB});
  // The profile chain is one node per column of the window, linked once and refilled per row: the
  // fitter only reads it, so no node is allocated per pixel.
  const int32_t points = win.x1 - win.x0;  // columns x0 + 1 .. x1
  std::vector<TVecPoint> profile(size_t(std::max(points, 0)));
  for (size_t i = 0; i < profile.size(); ++i) {
    profile[i].prior = i ? &profile[i - 1] : nullptr;
    profile[i].next = i + 1 < profile.size() ? &profile[i + 1] : nullptr;
    profile[i].XY.X = win.x0 + 1 + int32_t(i);
  }
  auto row = [&](int32_t y) { return reinterpret_cast<uint8_t*>(aScanLines[y]); };
  TFittedChain fitted;
  for (int32_t y = win.y0 + 1; y <= win.y1 - 1; ++y) {
    const uint8_t* up = row(y - 1);
    uint8_t* mid = row(y);
    const uint8_t* down = row(y + 1);
    for (int32_t x = win.x0 + 1; x <= win.x1 - 1; ++x) {
      const size_t o = size_t(x - 1) * N;
      for (int k = 0; k < 3; ++k) {
        const uint32_t sum = up[o + k] + up[o + N + k] + up[o + 2 * N + k] + mid[o + k] + mid[o + N + k] +
                             mid[o + 2 * N + k] + down[o + k] + down[o + N + k] + down[o + 2 * N + k];
        mid[o + N + k] = uint8_t(sum / 9);  // the fourth byte of a 32-bit pixel stays
      }
    }
    if (points < 2) continue;
    for (int32_t x = win.x0 + 1; x <= win.x1; ++x) {
      const uint8_t* a = mid + size_t(x) * N;
      const uint8_t* b = a - N;
      profile[size_t(x - win.x0 - 1)].XY.Y =
          std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
    }
    fitted.Release();
    int32_t inCount = 0, outCount = 0;
    M2dVectorFitter->FitPolyLines_LeastSquare(&profile.front(), &profile.back(), tol, fitted.Head, fitted.Tail, inCount,
                                              outCount);
    RampFillRow<N>(mid, fitted.Head);
  }
  return true;
}

}  // namespace

bool TRastProcessor::RGBSmooth_TBitmap(TBitmap* aBmp, uint8_t aTolRGB, TRect* pPrcMinMax, TList* aInspectRoisList) {
  return FrontEnd(
      this, aBmp, pPrcMinMax, aInspectRoisList, [&] { return RGBSmooth_TBitmap8(aBmp, aTolRGB); },
      [&] { return RGBSmooth_TBitmap24(aBmp, aTolRGB); }, [&] { return RGBSmooth_TBitmap32(aBmp, aTolRGB); });
}

bool TRastProcessor::RGBSmooth_TBitmap8(TBitmap* aBmp, uint8_t aTolRGB) {
  return Run8To24BitPath(aBmp, [&](TBitmap* b) { return RGBSmooth_TBitmap24(b, aTolRGB); });
}

bool TRastProcessor::RGBSmooth_TBitmap24(TBitmap* aBmp, uint8_t aTolRGB) {
  if (aTolRGB == 0) return false;
  return PerFormat<TPConstBGR24sArray>(this, aBmp, pf24bit, Build24, [&](auto& r, int32_t w, int32_t h) {
    return RGBSmooth_Scanline24(r, w, h, aTolRGB, aTolRGB, aTolRGB);
  });
}

bool TRastProcessor::RGBSmooth_TBitmap32(TBitmap* aBmp, uint8_t aTolRGB) {
  if (aTolRGB == 0) return false;
  return PerFormat<TPConstBGR32sArray>(this, aBmp, pf32bit, Build32, [&](auto& r, int32_t w, int32_t h) {
    return RGBSmooth_Scanline32(r, w, h, aTolRGB, aTolRGB, aTolRGB);
  });
}

bool TRastProcessor::RGBSmooth_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          uint8_t aTolR, uint8_t aTolG, uint8_t aTolB) {
  return SmoothRows<3>(this, aScanLines, ImageWidth, ImageHeight, aTolR, aTolG, aTolB);
}

bool TRastProcessor::RGBSmooth_Scanline32(const TPConstBGR32sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                          uint8_t aTolR, uint8_t aTolG, uint8_t aTolB) {
  return SmoothRows<4>(this, aScanLines, ImageWidth, ImageHeight, aTolR, aTolG, aTolB);
}
