// Melt and shear.
// Tests: tests/rasterfx/RastSFXTest.cpp
#include <cmath>

#include "rasterfx/RastSFX.h"
#include "rasterfx/RastSFXLayers.h"
#include "utility/MscUtility.h"

using namespace rastsfx;

// Moves pixels by looking up, for each target pixel, the source position it comes from: melt
// shifts whole columns up or down, shear slides rows and columns in proportion to their distance
// from the centre. Random melt first builds one offset per column as a walk that starts at a
// random value and keeps its direction for a run of columns; sine melt computes the offsets from a
// wave. The kernels read the first row array and write the second, while the generated bitmap
// forms supply the copy and pick the kernel by pixel format.
void TRastSFXer::MakeMeltOffsets(std::vector<float>& aOffsets, int32_t ImageWidth, uint8_t frequency) {
  aOffsets.assign(size_t(std::max(ImageWidth, 1)), 0.0f);
  aOffsets[0] = float(RandomValue(10));
  // Frequency 0 draws steps of 0 only, so the run lengths (W / 0 pixels long) are never needed.
  if (frequency == 0) {
    std::fill(aOffsets.begin(), aOffsets.end(), aOffsets[0]);
    return;
  }
  const float s = float(ImageWidth) / float(frequency);
  float d = 1.0f;
  int32_t run = 0;
  for (int32_t i = 1; i < ImageWidth; ++i) {
    if (run > 0) {
      --run;
    } else {
      d = RandomValue(10) < 5 ? -1.0f : 1.0f;
      // A draw of 5 with W = 200 and frequency 10 gives s = 20 and run = 10, so the direction
      // holds for this column and the next 10.
      run = int32_t(std::nearbyint(float(RandomValue(10)) * s / 10.0f));
    }
    aOffsets[i] = aOffsets[i - 1] + float(RandomValue(frequency)) * d;
  }
}

namespace {

// The two row arrays must not share pixels, since a column reads rows above or below the one being
// written. Amplitude matters in sine mode only.
template <class T>
bool Melt(const std::vector<TConstRow<T>*>& o, const std::vector<TConstRow<T>*>& n, int32_t W, int32_t H,
          uint8_t frequency, uint8_t amplitude, TMeltMode method, std::vector<float>& offsets) {
  if (o.empty() || n.empty() || W > MaxRowPixels) return false;
  if (method == mmSine) {
    // Frequency counts half waves across the width: with W = 100 and frequency 4, k * x reaches pi
    // at x = 25, where the offset is back near 0.
    const float k = float(M_PI / double(W) * frequency), a = float(amplitude);
    offsets.resize(size_t(W));
    for (int32_t x = 0; x < W; ++x) offsets[x] = a * std::sin(k * float(x));
  }
  return MapRows(o, n, W, H, [&](int32_t x, int32_t y, float& sx, float& sy) {
    sx = float(x);
    sy = float(y) + offsets[x];
  });
}

template <class T>
bool Shear(const std::vector<TConstRow<T>*>& o, const std::vector<TConstRow<T>*>& n, int32_t W, int32_t H,
           uint8_t strengthH, uint8_t strengthV, TShearSet shears) {
  const float cx = float(W) / 2.0f, cy = float(H) / 2.0f;
  // Strength 127 means no shear, 0 gives -1 and 254 gives +1. With W = H = 100 and strengthH 254,
  // target (50, 40) has dx = 0 and dy = 10, so it reads column 60.
  const float sH = (float(strengthH) - 127.0f) / 127.0f, sV = (float(strengthV) - 127.0f) / 127.0f;
  const bool h = shears.Contains(stHorizontal), v = shears.Contains(stVertical);
  return MapRows(o, n, W, H, [&](int32_t x, int32_t y, float& sx, float& sy) {
    const float dx = float(x) - cx, dy = cy - float(y);
    sx = cx + (h ? dx + sH * dy : dx);
    sy = cy - (v ? dy + sV * dx : dy);
  });
}

}  // namespace

// The size check comes before MakeMeltOffsets, so refused input costs no allocation or random
// draws. In sine mode Melt fills the empty vector itself.
#define RV_MELT_KERNEL(Bits, Array)                                                                             \
  bool TRastSFXer::Melt_Scanline##Bits(const Array& o, const Array& n, int32_t W, int32_t H, uint8_t frequency, \
                                       uint8_t amplitude, TMeltMode method) {                                   \
    if (o.empty() || n.empty() || W > MaxRowPixels) return false;                                               \
    std::vector<float> offsets;                                                                                 \
    if (method == mmRandom) MakeMeltOffsets(offsets, W, frequency);                                             \
    return Melt(o, n, W, H, frequency, amplitude, method, offsets);                                             \
  }
RV_MELT_KERNEL(24, TPConstBGR24sArray)
RV_MELT_KERNEL(32, TPConstBGR32sArray)
RV_MELT_KERNEL(8, TPConstRGB8sArray)
RV_SFX_FORMS(Melt, (uint8_t frequency, uint8_t amplitude, TMeltMode method), (frequency, amplitude, method))

RV_SFX_KERNELS(Shear, Shear, (uint8_t strengthH, uint8_t strengthV, TShearSet shears), (strengthH, strengthV, shears))
RV_SFX_FORMS(Shear, (uint8_t strengthH, uint8_t strengthV, TShearSet shears), (strengthH, strengthV, shears))
