#include "model/OpglModelReliefCost.h"

#include <cmath>

#include "platform/Rounding.h"
#include "raster/RastTransform.h"

namespace {

// An import costs, for each pixel of the picture, its copies (the dialog's two, the relief's picture, the
// textures made of it), for each pixel of the work image after its power-of-two resize, the relief's
// mesh and its drawing, and a fixed part. Fitted (least squares) through what the program took importing
// made photos: the larger of how far VmPeak and VmHWM rose above VmSize and VmRSS before the import, in
// MB, the median of three or four runs (bench/relief-memory-limit.sh photo.jpg unlimited shot.png, the
// photos made by convert -size WxH plasma:fractal; 1280 x 1024 screen, 6 processors, Mesa llvmpipe):
//
//   picture       work image    took   fitted
//   640 x 480     512 x 512      188      188
//   1600 x 1200   1024 x 1024    353      338
//   2400 x 1800   1024 x 1024    362      361
//   3000 x 2000   1024 x 1024    395      377
//   4000 x 3000   1024 x 1024    403      434
//   5600 x 4200   1024 x 1024    519      544
//   8000 x 6000   1024 x 1024    782      778
constexpr double kFixedMb = 140;
constexpr double kPictureBytes = 10;  // a pixel of the picture
constexpr double kWorkBytes = 180;    // a pixel of the work image

}  // namespace

void ReliefWorkSize(int32_t aWidth, int32_t aHeight, int32_t& aWorkWidth, int32_t& aWorkHeight) {
  double f = std::sqrt(static_cast<double>(aWidth) * static_cast<double>(aHeight) / 1000000.0);
  if (f < 1) f = 1;
  aWorkWidth = RoundToInt32(aWidth / f);
  aWorkHeight = RoundToInt32(static_cast<double>(aWorkWidth) * aHeight / aWidth);
}

uint64_t ReliefImportBytes(int32_t aWidth, int32_t aHeight) {
  if (aWidth <= 0 || aHeight <= 0) return 0;
  int32_t w1 = 0, h1 = 0;
  ReliefWorkSize(aWidth, aHeight, w1, h1);
  const double work = w1 < 2 || h1 < 2 ? 0
                                       : static_cast<double>(RastTransformer->NearestPowerOf2(w1)) *
                                             static_cast<double>(RastTransformer->NearestPowerOf2(h1));
  const double picture = static_cast<double>(aWidth) * static_cast<double>(aHeight);
  return static_cast<uint64_t>(std::ceil(kFixedMb * 1024 * 1024 + picture * kPictureBytes + work * kWorkBytes));
}
