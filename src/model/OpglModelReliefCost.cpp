#include "model/OpglModelReliefCost.h"

#include <algorithm>
#include <cmath>

#include "platform/Rounding.h"
#include "raster/RastTransform.h"

namespace {

// An import costs, for each pixel of the work image after its power-of-two resize, the relief's mesh
// and its drawing; for each texel of the relief's two textures (the picture as the texture upload
// scales it, each side to its nearest power of two, with its mipmaps), their copies in the driver; for
// each pixel of the picture, what its copies add; and a fixed part. Two fits (the largest error made
// least), one for the address space (how far VmPeak rose above VmSize before the import), which a
// limit on it (ulimit -v) stops, one for the resident size (VmHWM above VmRSS), which the memory stops,
// through what the program took importing real photos (Debian's wallpaper packages, cut and scaled to
// each size with ImageMagick, JPEG quality 90), in MB, the median of two or three runs
// (bench/relief-memory-limit.sh photo.jpg unlimited shot.png; 1280 x 1024 screen, Mesa llvmpipe):
//
//   picture       work image    textures      VmPeak  fitted   VmHWM  fitted
//   640 x 480     512 x 512     512 x 512        197     185     224     225
//   1000 x 3000   512 x 2048    1024 x 2048      359     335     383     393
//   4000 x 1000   2048 x 512    4096 x 1024      380     365     402     412
//   2560 x 1600   1024 x 1024   2048 x 2048      380     365     404     412
//   4000 x 3000   1024 x 1024   4096 x 2048      423     425     446     457
//   5120 x 2880   1024 x 512    4096 x 2048      326     342     353     361   (progressive JPEG)
//   6000 x 4000   1024 x 1024   4096 x 4096      508     545     532     542
//   8000 x 6000   1024 x 1024   8192 x 4096      784     785     729     713
// The address space includes the split draw's helpers drawing the relief: their big blocks are mapped
// on their own (platform/ThreadHeap.h), beside the arenas the process reserved before.
struct TCostFit {
  double FixedMb, PictureBytes, WorkBytes, TexelBytes;  // the last three: a pixel's, a texel's
};
constexpr TCostFit kAddressFit{140, 0, 165, 15};
constexpr TCostFit kResidentFit{172, 1.5, 200, 8.5};
// The texture upload never goes past the largest side the drivers here take.
constexpr int32_t kLargestTextureSide = 16384;

int32_t TextureSide(int32_t aSide) { return std::min(RastTransformer->NearestPowerOf2(aSide), kLargestTextureSide); }

uint64_t FittedBytes(const TCostFit& aFit, int32_t aWidth, int32_t aHeight) {
  if (aWidth <= 0 || aHeight <= 0) return 0;
  int32_t w1 = 0, h1 = 0;
  ReliefWorkSize(aWidth, aHeight, w1, h1);
  const double work = w1 < 2 || h1 < 2 ? 0
                                       : static_cast<double>(RastTransformer->NearestPowerOf2(w1)) *
                                             static_cast<double>(RastTransformer->NearestPowerOf2(h1));
  const double picture = static_cast<double>(aWidth) * static_cast<double>(aHeight);
  const double texels = static_cast<double>(TextureSide(aWidth)) * static_cast<double>(TextureSide(aHeight));
  return static_cast<uint64_t>(std::ceil(aFit.FixedMb * 1024 * 1024 + picture * aFit.PictureBytes +
                                         work * aFit.WorkBytes + texels * aFit.TexelBytes));
}

}  // namespace

void ReliefWorkSize(int32_t aWidth, int32_t aHeight, int32_t& aWorkWidth, int32_t& aWorkHeight) {
  double f = std::sqrt(static_cast<double>(aWidth) * static_cast<double>(aHeight) / 1000000.0);
  if (f < 1) f = 1;
  aWorkWidth = RoundToInt32(aWidth / f);
  aWorkHeight = RoundToInt32(static_cast<double>(aWorkWidth) * aHeight / aWidth);
}

uint64_t ReliefImportAddressBytes(int32_t aWidth, int32_t aHeight) { return FittedBytes(kAddressFit, aWidth, aHeight); }

uint64_t ReliefImportResidentBytes(int32_t aWidth, int32_t aHeight) {
  return FittedBytes(kResidentFit, aWidth, aHeight);
}

uint64_t ReliefImportBytes(int32_t aWidth, int32_t aHeight) {
  return std::max(ReliefImportAddressBytes(aWidth, aHeight), ReliefImportResidentBytes(aWidth, aHeight));
}

bool ReliefImportFits(int32_t aWidth, int32_t aHeight, uint64_t aAddressRoom, uint64_t aMemoryRoom) {
  return ReliefImportAddressBytes(aWidth, aHeight) <= aAddressRoom &&
         ReliefImportResidentBytes(aWidth, aHeight) <= aMemoryRoom;
}
