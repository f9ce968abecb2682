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

// What Import > Raster Image of a picture of aWidth x aHeight pixels takes in the program from the read
// of the picture until its relief is drawn, the image-process dialog's copies, the relief's picture, its
// textures, its mesh and its drawing included, in bytes: how far the address space grows, how far the
// resident size grows, and the larger of the two (what the person is told it needs). 0 for a picture
// without pixels.
uint64_t ReliefImportAddressBytes(int32_t aWidth, int32_t aHeight);
uint64_t ReliefImportResidentBytes(int32_t aWidth, int32_t aHeight);
uint64_t ReliefImportBytes(int32_t aWidth, int32_t aHeight);
// What the split draw's helpers add while they draw the relief of such a picture: aHelpers helpers,
// each with targets of aViewPixels and its context. The import is refused only where it does not fit
// alone: the split's budget starts helpers beside it only where the room read then holds them.
uint64_t ReliefHelpersBytes(int32_t aWidth, int32_t aHeight, int32_t aHelpers, int64_t aViewPixels);
// The relief's faces for such a picture: two a cell of the work image after its power-of-two resize.
int64_t ReliefFaces(int32_t aWidth, int32_t aHeight);
// The side the relief's textures take for a picture side: its nearest power of two, no more than the
// largest side the drivers here take.
int32_t ReliefTextureSide(int32_t aSide);
// Whether the import fits where aAddressRoom bytes of address space and aMemoryRoom bytes of memory are
// left.
bool ReliefImportFits(int32_t aWidth, int32_t aHeight, uint64_t aAddressRoom, uint64_t aMemoryRoom);
