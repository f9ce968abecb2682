#pragma once
// What making a relief of a picture takes: the work image RasterToModel samples the picture to, and the
// memory Import > Raster Image takes, so that an import refused for memory can say how much the person
// must free. The figures behind the estimate, and the command that measures them, are in the .cpp.
#include <cstdint>

// The work image's sides for a picture of aWidth x aHeight pixels before the power-of-two resize: the
// picture's own up to one million pixels, else scaled down to about a million in its proportions
// (f = sqrt(w h / 10^6), aWorkWidth = Round(w / f), aWorkHeight = Round(aWorkWidth h / w), ties to
// even). A side may come out below 2 for a thin picture, which gives no relief.
void ReliefWorkSize(int32_t aWidth, int32_t aHeight, int32_t& aWorkWidth, int32_t& aWorkHeight);

// The memory, in bytes, that Import > Raster Image of a picture of aWidth x aHeight pixels takes in the
// program from the read of the picture until its relief is drawn: the larger of how far the address
// space and the resident size grow, the image-process dialog's copies, the relief's picture, its
// textures, its mesh and its drawing included. 0 for a picture without pixels.
uint64_t ReliefImportBytes(int32_t aWidth, int32_t aHeight);
