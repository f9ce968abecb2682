#pragma once
// The pixel stack of the region operations and the 4-connected seed fill built on it. Internal to
// src/rasterfx: the fills are private to TRastProcessor, the segmentation grows its regions on the stack.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Errors.h"
#include "raster/RastTypeDefine.h"
#include "rasterfx/RastProcessLayers.h"

namespace rastprocess {

// Pixel positions waiting to be visited, last in first out, stored as x * ImageHeight + y. One stack
// per call, growing as needed, so a fill never stops half-way for want of room.
class TPixelStack {
 public:
  // Images of more than 2^32 pixels have positions the entries cannot hold: overflow error.
  TPixelStack(int32_t aImageWidth, int32_t aImageHeight) : FHeight(uint32_t(std::max(aImageHeight, 1))) {
    if (int64_t(aImageWidth) * int64_t(aImageHeight) > int64_t(UINT32_MAX)) throw EIntOverflow();
  }
  void PushPixel(int32_t x, int32_t y) { FEntries.push_back(uint32_t(x) * FHeight + uint32_t(y)); }
  bool PopPixel(int32_t& x, int32_t& y) {
    if (FEntries.empty()) return false;
    const uint32_t v = FEntries.back();
    FEntries.pop_back();
    x = int32_t(v / FHeight);
    y = int32_t(v % FHeight);
    return true;
  }
  void ClearPixelStack() { FEntries.clear(); }

 private:
  uint32_t FHeight;
  std::vector<uint32_t> FEntries;
};

// The seed fill of every pixel format. TPixel is TBGR24, RGBQUAD or uint8_t; aSame is the colour test
// (blue, green, red for the colour formats, the index for 8-bit); aWriteAlways writes the fill on every
// popped position (8-bit) instead of only where the old colour still is. The window is the kernel
// window of aRect; the seed is tested against the image only. Neighbours go on the stack right, left,
// lower, upper, each tested when pushed, so a pixel may wait more than once.
template <class TPixel, class Same>
void SeedFill(const std::vector<TConstRow<TPixel>*>& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
              const TRect* aRect, const TPoint* aSeed, const TPixel& aFill, Same&& aSame, bool aWriteAlways) {
  if (aScanLines.empty() || ImageWidth > MaxRowPixels || !aSeed) return;
  const int32_t h = int32_t(std::min<int64_t>(ImageHeight, int64_t(aScanLines.size())));
  if (aSeed->X < 0 || aSeed->X > ImageWidth - 1 || aSeed->Y < 0 || aSeed->Y > h - 1) return;
  auto at = [&](int32_t x, int32_t y) -> TPixel& { return reinterpret_cast<TPixel*>(aScanLines[y])[x]; };
  const TPixel old = at(aSeed->X, aSeed->Y);
  if (aSame(old, aFill)) return;
  const TWindow win = KernelWindow(aRect, ImageWidth, h);
  TPixelStack stack(ImageWidth, h);
  stack.PushPixel(aSeed->X, aSeed->Y);
  int32_t x, y;
  while (stack.PopPixel(x, y)) {
    TPixel* row = &at(0, y);
    if (aWriteAlways || aSame(row[x], old)) row[x] = aFill;
    if (x < win.x1 && aSame(row[x + 1], old)) stack.PushPixel(x + 1, y);
    if (x - 1 >= win.x0 && aSame(row[x - 1], old)) stack.PushPixel(x - 1, y);
    if (y < win.y1 && aSame(at(x, y + 1), old)) stack.PushPixel(x, y + 1);
    if (y - 1 >= win.y0 && aSame(at(x, y - 1), old)) stack.PushPixel(x, y - 1);
  }
}

inline bool SameBGR24(const TBGR24& a, const TBGR24& b) { return a.B == b.B && a.G == b.G && a.R == b.R; }
inline bool SameBGR32(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}
inline bool SameIndex(const uint8_t& a, const uint8_t& b) { return a == b; }

}  // namespace rastprocess
