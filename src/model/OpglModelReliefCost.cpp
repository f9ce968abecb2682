#include "model/OpglModelReliefCost.h"

#include <algorithm>
#include <cmath>

#include "model/OpglModelSplitBudget.h"
#include "platform/Rounding.h"
#include "raster/RastTransform.h"

namespace {

// An import costs, for each pixel of the work image after its power-of-two resize, the relief's mesh
// and its drawing; for each texel of the relief's two textures (the picture as the texture upload
// scales it, each side to its nearest power of two, with its mipmaps), their copies in the driver; and
// a fixed part. Two fits, one for the address space (how far VmPeak rose above VmSize before the
// import), which a limit on it (ulimit -v) stops, one for the memory (how far VmHWM rose above VmRSS,
// or the peak of a memory cgroup the program was moved into just before the import, whichever is
// more), which the memory stops. Measured on real photos (Debian's mate-backgrounds cut and scaled,
// bench/make-relief-photos.sh), in MB, the mean of four runs, with the split draw's helpers off
// (bench/relief-memory-table.sh; 1280 x 1024 screen, Mesa llvmpipe on 8 processors):
//
//   picture             textures      VmPeak  fitted   memory  fitted   (runs' range)
//   1155 x 866          1024 x 1024      323     333      331     343    282-419
//   866 x 1155          1024 x 1024      319     333      322     343    282-347
//   1000 x 1000         1024 x 1024      319     333      321     343    282-347
//   2309 x 1732         2048 x 2048      355     364      361     373    343-379
//   1732 x 2309         2048 x 2048      343     364      355     373    343-379
//   2000 x 2000         2048 x 2048      367     364      370     373    343-380
//   4000 x 3000         4096 x 2048      390     405      396     413    357-458
//   3000 x 4000         2048 x 4096      370     405      378     413    357-386
//   3464 x 3464         4096 x 4096      459     486      465     493    442-477
//   5657 x 4243         4096 x 4096      479     486      473     493    442-507
//   4243 x 5657         4096 x 4096      473     486      470     493    458-477
//   4899 x 4899         4096 x 4096      489     486      489     493    471-507
// A run takes one of a few levels some 30 MB apart: how many of the software rasteriser's scenes are
// in flight at the peak. Every photo of this table has a work image of 1024 x 1024, so it weighs the
// fixed part and the texels only; a work pixel's weight is fitted to thin and panoramic photos, whose
// work images are smaller. The picture's own pixels weigh nothing in either fit.
struct TCostFit {
  double FixedMb, WorkBytes, TexelBytes;  // the last two: a work pixel's, a texel's
};
constexpr TCostFit kAddressFit{158, 165, 10.2};
constexpr TCostFit kResidentFit{132.9, 200, 10.0};
// What a helper drawing the relief adds past its targets (kSplitHelperBytesPerPixel of the view): its
// context and the faces in hand, measured as the mean of four runs with and without helpers (3 helpers,
// view 1070 x 945) less the targets. The split's budget reckons a helper higher, to stay safe.
constexpr uint64_t kReliefHelperFixedBytes = uint64_t{5} << 20;
// The texture upload never goes past the largest side the drivers here take.
constexpr int32_t kLargestTextureSide = 16384;

uint64_t FittedBytes(const TCostFit& aFit, int32_t aWidth, int32_t aHeight) {
  if (aWidth <= 0 || aHeight <= 0) return 0;
  const auto work = static_cast<double>(ReliefFaces(aWidth, aHeight) / 2);
  const double texels =
      static_cast<double>(ReliefTextureSide(aWidth)) * static_cast<double>(ReliefTextureSide(aHeight));
  return static_cast<uint64_t>(
      std::ceil(aFit.FixedMb * 1024 * 1024 + work * aFit.WorkBytes + texels * aFit.TexelBytes));
}

}  // namespace

void ReliefWorkSize(int32_t aWidth, int32_t aHeight, int32_t& aWorkWidth, int32_t& aWorkHeight) {
  double f = std::sqrt(static_cast<double>(aWidth) * static_cast<double>(aHeight) / 1000000.0);
  if (f < 1) f = 1;
  aWorkWidth = RoundToInt32(aWidth / f);
  aWorkHeight = RoundToInt32(static_cast<double>(aWorkWidth) * aHeight / aWidth);
}

int32_t ReliefTextureSide(int32_t aSide) {
  return std::min(RastTransformer->NearestPowerOf2(aSide), kLargestTextureSide);
}

int64_t ReliefFaces(int32_t aWidth, int32_t aHeight) {
  if (aWidth <= 0 || aHeight <= 0) return 0;
  int32_t w1 = 0, h1 = 0;
  ReliefWorkSize(aWidth, aHeight, w1, h1);
  if (w1 < 2 || h1 < 2) return 0;
  return 2 * static_cast<int64_t>(RastTransformer->NearestPowerOf2(w1)) * RastTransformer->NearestPowerOf2(h1);
}

uint64_t ReliefHelpersBytes(int32_t aWidth, int32_t aHeight, int32_t aHelpers, int64_t aViewPixels) {
  if (aHelpers <= 0) return 0;
  const int64_t faces = ReliefFaces(aWidth, aHeight);
  if (faces == 0) return 0;
  return static_cast<uint64_t>(aHelpers) *
         (kSplitHelperBytesPerPixel * static_cast<uint64_t>(std::max<int64_t>(aViewPixels, 0)) +
          kReliefHelperFixedBytes);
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
