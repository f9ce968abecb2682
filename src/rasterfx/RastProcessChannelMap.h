#pragma once
// Per-channel 256-entry maps: the kernel of every family whose new channel value depends only on the
// old value of that channel (offsets, contrast, levels, posterize), and the per-format form that runs
// its kernel once. Internal to src/rasterfx.
#include <array>
#include <cstdint>

#include "rasterfx/RastProcessLayers.h"

namespace rastprocess {

struct TChannelMap {
  std::array<uint8_t, 256> B, G, R;
  static TChannelMap Identity() {
    TChannelMap m;
    for (int i = 0; i < 256; ++i) m.B[i] = m.G[i] = m.R[i] = uint8_t(i);
    return m;
  }
};

// Blue, green and red of every window pixel through the map; a fourth byte stays.
template <int N, class A>
bool MapChannelRows(const A& aScanLines, int32_t ImageWidth, int32_t ImageHeight, const TRect* aRect,
                    const TChannelMap& m) {
  return ForWindow<N>(aScanLines, ImageWidth, ImageHeight, aRect, [&](uint8_t* p, int32_t n) {
    for (uint8_t* e = p + size_t(n) * N; p != e; p += N) p[0] = m.B[p[0]], p[1] = m.G[p[1]], p[2] = m.R[p[2]];
  });
}

inline void MapChannelTable(TColorTable& aTable, const TChannelMap& m) {
  for (RGBQUAD& q : aTable) q.rgbBlue = m.B[q.rgbBlue], q.rgbGreen = m.G[q.rgbGreen], q.rgbRed = m.R[q.rgbRed];
}

// A per-format form without the region loop: one kernel run with the active rectangle.
template <class A, class Build, class Kernel>
bool RunKernelOnce(TBitmap* aBmp, TPixelFormat aFormat, Build&& aBuild, Kernel&& aKernel) {
  if (RastQueryer->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != aFormat) return false;
  A rows;
  if (!aBuild(aBmp, rows)) return false;
  return aKernel(rows, aBmp->Width(), aBmp->Height());
}

}  // namespace rastprocess
