#include "model/OpglModelReliefCost.h"

#include <algorithm>
#include <cmath>

#include "platform/Rounding.h"
#include "raster/RastTransform.h"

namespace {

// An import costs, for each pixel of the work image after its power-of-two resize, the relief's mesh
// and its drawing; for each texel of the relief's two textures (the picture as the texture upload
// scales it, each side to its nearest power of two, with its mipmaps), their copies in the driver; for
// each pixel of the picture, what its copies add; and a fixed part. Fitted (the largest error made
// least) through what the program took importing real photos (Debian's wallpaper packages, cut and
// scaled to each size with ImageMagick, JPEG quality 90): the larger of how far VmPeak and VmHWM rose
// above VmSize and VmRSS before the import, in MB, the median of two or three runs
// (bench/relief-memory-limit.sh photo.jpg unlimited shot.png; 1280 x 1024 screen, Mesa llvmpipe):
//
//   picture       work image    textures      took   fitted
//   640 x 480     512 x 512     512 x 512      229      221
//   1000 x 3000   512 x 2048    1024 x 2048    401      384
//   4000 x 1000   2048 x 512    4096 x 1024    402      408
//   2560 x 1600   1024 x 1024   2048 x 2048    403      408
//   4000 x 3000   1024 x 1024   4096 x 2048    447      458
//   5120 x 2880   1024 x 512    4096 x 2048    353      364   (progressive JPEG)
//   6000 x 4000   1024 x 1024   4096 x 4096    534      555
//   8000 x 6000   1024 x 1024   8192 x 4096    782      751
constexpr double kFixedMb = 170;
constexpr double kPictureBytes = 0.5;  // a pixel of the picture
constexpr double kWorkBytes = 190;     // a pixel of the work image
constexpr double kTexelBytes = 11.5;   // a texel of the textures' largest level
// The texture upload never goes past the largest side the drivers here take.
constexpr int32_t kLargestTextureSide = 16384;

int32_t TextureSide(int32_t aSide) { return std::min(RastTransformer->NearestPowerOf2(aSide), kLargestTextureSide); }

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
  const double texels = static_cast<double>(TextureSide(aWidth)) * static_cast<double>(TextureSide(aHeight));
  return static_cast<uint64_t>(
      std::ceil(kFixedMb * 1024 * 1024 + picture * kPictureBytes + work * kWorkBytes + texels * kTexelBytes));
}
